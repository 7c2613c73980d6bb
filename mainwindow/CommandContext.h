// What the window's command sets act on: the parts of the window they need, and nothing else.
#pragma once

class QWidget;
class TAppSettings;
class TStatusLine;
class TVaultSession;
class TVaultView;

struct TCommandContext {
    QWidget* Window;  // the owner of the commands' dialogs
    TVaultSession& Session;
    TVaultView& View;
    TStatusLine& Status;
    TAppSettings& Settings;
};
