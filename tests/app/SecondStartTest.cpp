// The real program started twice (offscreen, with no D-Bus at all): the second start hands its
// vault file to the first, which shows it on its lock screen and says so, and exits 0; the first
// keeps running.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("run"));
        QFile::setPermissions(home.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        // No bus to watch: the program starts and runs all the same.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/keyhollow-no-bus");
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/keyhollow-no-bus");
    }

    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            if (!first.waitForFinished(5000)) {
                first.kill();
                first.waitForFinished(5000);
            }
        }
    }

    void Prepare(QProcess& process, const QStringList& arguments)
    {
        process.setProgram(KEYHOLLOW_PROGRAM);
        process.setArguments(arguments);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
    }

    // Starts the first instance and waits until it listens.
    void StartFirst(const QStringList& arguments)
    {
        Prepare(first, arguments);
        first.start();
        ASSERT_TRUE(first.waitForStarted(5000));
        const QString socket = home.filePath("run/Keyhollow/instance");
        for (int i = 0; i < 200 && !QFileInfo::exists(socket); ++i) {
            QThread::msleep(50);
        }
        ASSERT_TRUE(QFileInfo::exists(socket)) << "the first start never listened";
    }

    struct TRun {
        int ExitCode = -1;
        QString Output;
    };

    TRun StartAgain(const QStringList& arguments)
    {
        QProcess again;
        Prepare(again, arguments);
        again.start();
        TRun run;
        if (again.waitForFinished(15000) && again.exitStatus() == QProcess::NormalExit) {
            run.ExitCode = again.exitCode();
        }
        run.Output = QString::fromUtf8(again.readAllStandardOutput());
        return run;
    }

    QString Shows(const QString& relative) const
    {
        return "Keyhollow is already running; its window now shows " + home.filePath(relative) + "\n";
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess first;
};

TEST_F(SecondStartTest, TheSecondHandsItsFileToTheFirstAndExitsZero)
{
    StartFirst({"first.khw"});

    struct TCase {
        QStringList Arguments;
        const char* Shown;  // relative to the home folder
    };
    const TCase starts[] = {
        {{}, "first.khw"},                    // only brought to the front
        {{"sub/../other.khw"}, "other.khw"},  // a relative path, from the second's folder
        {{}, "other.khw"},                    // the first still shows it
        {{"--", "-dash.khw"}, "-dash.khw"},   // a name that looks like an option
    };
    for (const TCase& start : starts) {
        const TRun run = StartAgain(start.Arguments);
        EXPECT_EQ(run.ExitCode, 0) << start.Arguments.join(' ').toStdString();
        EXPECT_EQ(run.Output.toStdString(), Shows(start.Shown).toStdString());
    }
    EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
