#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The application object. Its notify() catches whatever an event handler lets escape and hands
// it to the installed exception handler (the main window's AppException).
class PodApplication : public QApplication
{
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const std::exception&)>;

    PodApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    void setExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }

private:
    ExceptionHandler m_handler;
};
