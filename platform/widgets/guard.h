#pragma once
// The edge of the program. A handler a window connects to a click, a key or a timer runs inside a
// Guard, so that a failure nobody caught on the way is shown in a message box and written to the
// log instead of ending the program; Application catches, as a last resort, what escapes a
// handler that has no guard.
#include "error.h"
#include "prompter.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qvpvr {

// Where a guard writes a failure besides the box: the window's diagnostic log.
using LogWriter = std::function<void(const QString &line)>;

// Reports a failure that escaped a handler: one line in the log, then a box with the program's
// title, the exclamation style and the failure's own message.
void reportEscapedError(Prompter &prompter, const LogWriter &log, const QString &message);

// Runs handler and reports a PlatformError, or any other std::exception, that escapes it.
// Returns whether the handler ran to its end.
template <typename Handler>
bool guarded(Prompter &prompter, const LogWriter &log, Handler &&handler)
{
    try {
        std::invoke(std::forward<Handler>(handler));
        return true;
    } catch (const PlatformError &error) {
        reportEscapedError(prompter, log, error.message());
    } catch (const std::exception &error) {
        reportEscapedError(prompter, log, QString::fromUtf8(error.what()));
    }
    return false;
}

// A window makes one and wraps every handler it connects:
//   m_guard = Guard(services.prompter, [this](const QString &line) { writeLog(line); });
//   connect(xpButton1, &xpButton::Click, this, m_guard(this, &Window::xpButton1_Click));
//   connect(Text1, &QLineEdit::textChanged, this, m_guard([this](const QString &text) { ... }));
// The slot it makes hands the signal's arguments on when the handler takes them, and drops them
// when it takes none.
class Guard
{
public:
    Guard(std::shared_ptr<Prompter> prompter, LogWriter log)
        : m_prompter(std::move(prompter)), m_log(std::move(log)) {}

    template <typename Handler>
    bool run(Handler &&handler) const
    {
        return guarded(*m_prompter, m_log, std::forward<Handler>(handler));
    }

    template <typename Handler>
    auto operator()(Handler handler) const
    {
        return [guard = *this, handler = std::move(handler)](auto &&...args) -> void {
            guard.run([&] {
                if constexpr (std::is_invocable_v<const Handler &, decltype(args)...>)
                    std::invoke(handler, std::forward<decltype(args)>(args)...);
                else
                    std::invoke(handler);
            });
        };
    }

    template <typename Object, typename Method>
        requires std::is_member_function_pointer_v<Method>
    auto operator()(Object *object, Method method) const
    {
        return (*this)(std::bind_front(method, object));
    }

private:
    std::shared_ptr<Prompter> m_prompter;
    LogWriter m_log;
};

// The program's application object. What escapes an event handler anyway (one connected without
// a guard, an event() override) ends here: it is written to standard error, the event counts as
// not handled, and the windows stay up.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace qvpvr
