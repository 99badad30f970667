// The serving side of the plot link: one named service with one topic and its items, over a
// local socket. Every client conversation may open automatic links on items (each change of an
// item's text then goes to it) and send execute commands.
#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace plotlink {

class LinkServer : public QObject {
    Q_OBJECT
public:
    enum class Start { Listening, AlreadyServed, Failed };

    LinkServer(std::string service, std::string topic, QObject* parent = nullptr);
    ~LinkServer() override;

    // Starts serving. AlreadyServed when another server answers for this service (a running
    // first copy of the program); Failed with the reason in `why`.
    Start listen(std::string* why = nullptr);
    bool isListening() const;
    // Stops serving and ends every conversation.
    void close();

    // Declares an item (names compare without regard to case) and sets its text. Texts are
    // the bytes a box shows, taken as Latin-1. A change goes at once to every linked client (setting
    // the same text again is no change).
    void setItem(const std::string& item, const std::string& text);
    std::string item(const std::string& item) const;

    // Conversations now open, and links on items among them.
    int conversationCount() const;
    int linkCount() const;

    // A client opens an automatic link on `item`, before it receives the item's text.
    std::function<void(const std::string& item)> onLinkOpened;
    // An execute command; true accepts it, false refuses it.
    std::function<bool(const std::string& command)> onExecute;
    // A conversation ended (the client closed it or was dropped).
    std::function<void()> onConversationClosed;

    // True when some server answers for this service at its socket.
    static bool serviceAnswers(const std::string& service);

private:
    struct Peer;
    void acceptConnections();
    void readPeer(QLocalSocket* socket);
    void dropPeer(QLocalSocket* socket);
    bool send(Peer& peer, const char* verb, const std::string& argument = {});
    std::string itemKey(const std::string& item) const;

    std::string service_;
    std::string topic_;
    QLocalServer* server_ = nullptr;
    std::map<QLocalSocket*, std::shared_ptr<Peer>> peers_;
    struct Item {
        std::string name;
        std::string text;
    };
    std::map<std::string, Item> items_;
};

}  // namespace plotlink
