#pragma once

#include <QString>
#include <stdexcept>

// A failure of the program's own operations. The message is shown to the user as it stands,
// so it is normally a text from the language file.
class PodError : public std::runtime_error
{
public:
    explicit PodError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The text of any exception, for message boxes.
inline QString ErrorText(const std::exception& e)
{
    if (auto* pe = dynamic_cast<const PodError*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}
