#pragma once

#include <QList>
#include <QString>
#include <deque>

namespace tvn::win {

// Button, icon and default-button flags, added together as in VB's MsgBox.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The answer: which button was pressed.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};

struct MsgBoxRequest {
    QString prompt;
    int style = vbOKOnly;
    QString title; // already defaulted to the program title when empty

    int buttons() const { return style & 0x0F; }
    int icon() const { return style & 0x70; }
    int defaultButtonIndex() const { return (style >> 8) & 0x03; } // 0-based
    // The answer the default button gives.
    int defaultAnswer() const;
    // The answer Esc and a request to close the box give: Cancel where the
    // box has it, OK where OK is its only button, none (0) where the box has
    // more than one button and no Cancel (Yes/No, Abort/Retry/Ignore): such
    // a box waits for one of its buttons, since each of them does something.
    int backOutAnswer() const;
};

// Everything that asks the user through a message box goes through one
// service. The program installs the window-based one at start; tests install
// ScriptedMessages.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int ask(const MsgBoxRequest& request) = 0;
};

// Shows a message box through the installed service. An empty title becomes
// the program title ("Tavenna"). Without a service the default button answers.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = {});

// Installs a service (nullptr: none); returns the one it replaces. Not owned.
MessageService* setMessageService(MessageService* service);

// The program title used for empty message-box titles and in the messages
// that name the program.
QString appTitle();

// For tests: answers from a script, records what was asked. An unscripted
// question is recorded, answered with its default button and counted in
// unexpected(). Installs itself for its lifetime.
class ScriptedMessages : public MessageService {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages& then(int answer)
    {
        answers_.push_back(answer);
        return *this;
    }
    int ask(const MsgBoxRequest& request) override;

    const QList<MsgBoxRequest>& asked() const { return asked_; }
    QStringList prompts() const;
    int unexpected() const { return unexpected_; }
    bool allAnswered() const { return answers_.empty(); }

private:
    std::deque<int> answers_;
    QList<MsgBoxRequest> asked_;
    int unexpected_ = 0;
    MessageService* previous_ = nullptr;
};

} // namespace tvn::win
