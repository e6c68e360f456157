/*
 * Passes each question to the installed service, or answers it with the default button when none
 * is installed. A ScriptedMessages keeps the service it replaced and puts it back when destroyed,
 * so nested ones must end in reverse order of creation.
 */
#include "platform/win/MsgBox.h"

#include "platform/types/Seams.h"

#include <QStringList>
#include <cstdio>

namespace tvn::win {

namespace {
MessageService* g_messageService = nullptr;
const SeamReset resetMessageService([] { g_messageService = nullptr; });
}

QString appTitle()
{
    return QStringLiteral("Tavenna");
}

int MsgBoxRequest::defaultAnswer() const
{
    // The row is the button set, the column the default button; spare columns repeat the set's
    // last button. Style 260 (vbYesNo + vbDefaultButton2) gives row 4, column 1: vbNo.
    static const int answers[6][3] = {
        { vbOK, vbOK, vbOK },
        { vbOK, vbCancel, vbCancel },
        { vbAbort, vbRetry, vbIgnore },
        { vbYes, vbNo, vbCancel },
        { vbYes, vbNo, vbNo },
        { vbRetry, vbCancel, vbCancel },
    };
    // The masks let through up to 15 here and 3 below, so values past the table fall back to 0.
    const int b = buttons() <= 5 ? buttons() : 0;
    const int i = defaultButtonIndex() <= 2 ? defaultButtonIndex() : 0;
    return answers[b][i];
}

int MsgBoxRequest::backOutAnswer() const
{
    switch (buttons()) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbAbortRetryIgnore:
    case vbYesNo:
        // No MsgBoxResult is 0, so it cannot be mistaken for a button.
        return 0;
    default:
        return vbOK;
    }
}

int MsgBox(const QString& prompt, int style, const QString& title)
{
    MsgBoxRequest request { prompt, style, title.isEmpty() ? appTitle() : title };
    if (g_messageService)
        return g_messageService->ask(request);
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(prompt));
    return request.defaultAnswer();
}

MessageService* setMessageService(MessageService* service)
{
    MessageService* old = g_messageService;
    g_messageService = service;
    return old;
}

ScriptedMessages::ScriptedMessages()
{
    previous_ = setMessageService(this);
}
ScriptedMessages::~ScriptedMessages()
{
    setMessageService(previous_);
}

int ScriptedMessages::ask(const MsgBoxRequest& request)
{
    asked_.append(request);
    if (answers_.empty()) {
        ++unexpected_;
        return request.defaultAnswer();
    }
    // Answers leave in the order then() added them.
    const int a = answers_.front();
    answers_.pop_front();
    return a;
}

QStringList ScriptedMessages::prompts() const
{
    QStringList out;
    for (const auto& r : asked_)
        out << r.prompt;
    return out;
}

} // namespace tvn::win
