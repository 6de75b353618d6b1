#pragma once

#include <QString>
#include <QUrl>

// The desktop's compose-e-mail service: hands a new message (a subject and a plain-text body,
// no recipient) to the user's mail program, where the user picks the recipient and sends it.
class MailComposer {
public:
    virtual ~MailComposer() = default;

    // Whether a mail program can take a message.
    virtual bool canCompose() const = 0;
    // Opens the message in the mail program; false when none took it.
    virtual bool compose(const QString& subject, const QString& body) = 0;

    // The "mailto:" address of a message without recipient: the subject and the body as UTF-8,
    // every byte but letters, digits and "-._~" percent-encoded, each line break of the body
    // written as CR LF (%0D%0A).
    static QUrl mailtoURL(const QString& subject, const QString& body);
};

// The mail program the desktop opens "mailto:" addresses with, reached through the desktop's
// URL handler with the address as one argument: no shell ever sees it.
class DesktopMailComposer : public MailComposer {
public:
    bool canCompose() const override;
    bool compose(const QString& subject, const QString& body) override;
};
