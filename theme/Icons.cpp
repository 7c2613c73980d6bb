// Entry icon identifiers.
#include "theme/Theme.h"

namespace {

// Compares with A-Z folded to a-z only, so no other character can pass for an identifier letter.
bool SameIdIgnoringAsciiCase(const QString& id, std::string_view choice)
{
    if (id.size() != qsizetype(choice.size())) {
        return false;
    }
    auto fold = [](char16_t c) { return char16_t(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c); };
    for (qsizetype i = 0; i < id.size(); ++i) {
        if (fold(id[i].unicode()) != fold(char16_t(static_cast<unsigned char>(choice[std::size_t(i)])))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int IconFromId(const QString& id)
{
    if (id.isEmpty()) {
        return 0;
    }
    for (const TIconChoice& choice : IconChoices) {
        if (SameIdIgnoringAsciiCase(id, choice.Id)) {
            return choice.Glyph;
        }
    }
    return 0;
}
