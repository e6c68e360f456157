#pragma once

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tvn::test {

// Records the warnings written through one logging category ("tvn.db")
// while it lives; other messages go on to the handler before it.
class LogCapture {
public:
    explicit LogCapture(const char* category)
        : category_(category)
    {
        current() = this;
        previous_ = qInstallMessageHandler(&handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& warnings() const { return warnings_; }
    // True when a warning contains every one of the given parts.
    bool has(const QStringList& parts) const
    {
        for (const QString& w : warnings_) {
            bool all = true;
            for (const QString& p : parts)
                all = all && w.contains(p);
            if (all)
                return true;
        }
        return false;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogCapture* c = current();
        if (c && type == QtWarningMsg && context.category && c->category_ == context.category) {
            c->warnings_ << text;
            return;
        }
        if (c && c->previous_)
            c->previous_(type, context, text);
    }

    QByteArray category_;
    QtMessageHandler previous_ = nullptr;
    QStringList warnings_;
};

} // namespace tvn::test
