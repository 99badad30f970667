// The client side of one plot link conversation: connect to a service and topic, open an
// automatic link on an item, send execute commands, close. Calls wait for the server's answer
// in a local event loop (so a server in the same process keeps serving), at most 5 s.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QEventLoop;
class QLocalSocket;

namespace plotlink {

// Error numbers of the link, as the window programs know them.
inline constexpr int errNoServer = 282;   // no server answers to the service and topic
inline constexpr int errRefused = 285;    // the server refused the command or the item
inline constexpr int errTimeout = 286;    // no answer within the time-out
inline constexpr int errLinkFolder = 70;  // the link folder is not the user's own
inline constexpr int errBusy = 288;       // a call is already waiting on this conversation

// The text that goes with an error number of the link.
std::string linkErrorText(int error);

class LinkClient : public QObject {
    Q_OBJECT
public:
    explicit LinkClient(QObject* parent = nullptr);
    ~LinkClient() override;

    // Opens a conversation with `service` on `topic` (closing one still open). 0 or an error
    // number; the text of the last error stays in lastErrorText().
    int open(const std::string& service, const std::string& topic);
    // Opens from a link topic written "service|topic".
    int open(const std::string& serviceBarTopic);
    // Opens an automatic link on an item: its current text arrives first, then each change.
    int advise(const std::string& item);
    // Sends an execute command: 0 when accepted, errRefused when refused.
    int execute(const std::string& command);
    // Ends the conversation (no call back through onClosed).
    void close();
    bool isOpen() const;

    const std::string& lastErrorText() const { return lastErrorText_; }
    // Milliseconds a call waits for the server's answer (5000 unless changed).
    void setTimeout(int milliseconds) { timeout_ = milliseconds; }

    // A new text of a linked item (bytes as shown, Latin-1). Delivered from the event loop,
    // after the call that caused it has returned, in the order the server sent them.
    std::function<void(const std::string& item, const std::string& text)> onData;
    // The server ended the conversation (it closed, or it dropped this client).
    std::function<void()> onClosed;

private:
    struct Wait;
    int fail(int error, const std::string& text = {});
    int request(const char* verb, const std::string& argument);
    void readFrames();
    void lost();
    void teardown();

    QLocalSocket* socket_ = nullptr;
    struct Reader;
    std::unique_ptr<Reader> reader_;
    Wait* wait_ = nullptr;
    int timeout_ = 5000;
    unsigned generation_ = 0;  // changes at each open and close: late deliveries are dropped
    std::string lastErrorText_;
};

}  // namespace plotlink
