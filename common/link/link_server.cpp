// The serving side of the plot link over QLocalServer.
#include "common/link/link_server.h"

#include "common/link/frame.h"
#include "common/link/link_folder.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace plotlink {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

struct LinkServer::Peer {
    QLocalSocket* socket = nullptr;
    FrameReader reader;
    bool initiated = false;     // INIT accepted
    bool gone = false;          // dropped or disconnected
    std::set<std::string> links;  // item keys with an automatic link
};

LinkServer::LinkServer(std::string service, std::string topic, QObject* parent)
    : QObject(parent), service_(std::move(service)), topic_(std::move(topic))
{
}

LinkServer::~LinkServer()
{
    // Conversations end without calling back into an owner that is being destroyed.
    onConversationClosed = nullptr;
    close();
}

bool LinkServer::serviceAnswers(const std::string& service)
{
    std::string why;
    if (!linkFolderIsSafe(why)) return false;
    const std::string path = socketPath(service);
    if (path.empty()) return false;
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(path));
    const bool answers = probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(1000);
    probe.abort();
    return answers;
}

LinkServer::Start LinkServer::listen(std::string* why)
{
    std::string reason;
    auto fail = [&](const std::string& text) {
        if (why) *why = text;
        return Start::Failed;
    };
    if (isListening()) return Start::Listening;
    const std::string path = socketPath(service_);
    if (path.empty()) return fail("\"" + service_ + "\" is not a plot link service name");
    if (!prepareLinkFolder(reason)) return fail(reason);

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (serviceAnswers(service_)) return Start::AlreadyServed;
        // What a server that ended without closing left behind.
        QLocalServer::removeServer(QString::fromStdString(path));
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(QString::fromStdString(path))) {
        const std::string text = server_->errorString().toStdString();
        delete server_;
        server_ = nullptr;
        // Another copy that started at the same moment won the socket.
        if (serviceAnswers(service_)) return Start::AlreadyServed;
        return fail("The plot link cannot listen at " + path + ": " + text);
    }
    connect(server_, &QLocalServer::newConnection, this, &LinkServer::acceptConnections);
    return Start::Listening;
}

bool LinkServer::isListening() const
{
    return server_ && server_->isListening();
}

void LinkServer::close()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    std::vector<QLocalSocket*> sockets;
    for (auto& [socket, peer] : peers_) sockets.push_back(socket);
    for (QLocalSocket* socket : sockets) dropPeer(socket);
}

void LinkServer::acceptConnections()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        auto peer = std::make_shared<Peer>();
        peer->socket = socket;
        peers_[socket] = peer;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readPeer(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropPeer(socket); });
        if (socket->bytesAvailable() > 0) readPeer(socket);
    }
}

void LinkServer::dropPeer(QLocalSocket* socket)
{
    auto it = peers_.find(socket);
    if (it == peers_.end()) return;
    std::shared_ptr<Peer> peer = it->second;
    peers_.erase(it);
    peer->gone = true;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (peer->initiated && onConversationClosed) onConversationClosed();
}

bool LinkServer::send(Peer& peer, const char* verb, const std::string& argument)
{
    if (peer.gone) return false;
    const auto frame = encodeFrame(verb, argument);
    if (!frame) return false;
    peer.socket->write(frame->data(), static_cast<qint64>(frame->size()));
    peer.socket->flush();
    return true;
}

std::string LinkServer::itemKey(const std::string& item) const
{
    return lowerCase(item);
}

void LinkServer::readPeer(QLocalSocket* socket)
{
    auto it = peers_.find(socket);
    if (it == peers_.end()) return;
    std::shared_ptr<Peer> peer = it->second;
    const QByteArray bytes = socket->readAll();
    peer->reader.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    Message message;
    while (!peer->gone) {
        const FrameReader::Status status = peer->reader.next(message);
        if (status == FrameReader::Status::NeedMore) break;
        if (status == FrameReader::Status::Malformed) {
            dropPeer(socket);
            break;
        }
        const std::string& verb = message.verb;
        if (verb == verbInit) {
            if (!peer->initiated && lowerCase(message.argument) == lowerCase(topic_)) {
                peer->initiated = true;
                send(*peer, verbAck);
            } else {
                send(*peer, verbNack);
            }
        } else if (!peer->initiated) {
            send(*peer, verbNack);
        } else if (verb == verbAdvise) {
            const std::string key = itemKey(utf8ToLatin1(message.argument));
            if (!items_.count(key)) {
                send(*peer, verbNack);
                continue;
            }
            send(*peer, verbAck);
            if (onLinkOpened) onLinkOpened(items_[key].name);
            if (peer->gone) break;
            peer->links.insert(key);
            const Item& item = items_[key];
            send(*peer, verbData, latin1ToUtf8(item.name) + "\n" + latin1ToUtf8(item.text));
        } else if (verb == verbExec) {
            const bool accepted = onExecute && onExecute(utf8ToLatin1(message.argument));
            send(*peer, accepted ? verbAck : verbNack);
        } else {
            // DATA, ACK and NACK are the server's own words: a client sending them is broken.
            dropPeer(socket);
            break;
        }
    }
}

void LinkServer::setItem(const std::string& name, const std::string& text)
{
    const std::string key = itemKey(name);
    auto found = items_.find(key);
    if (found == items_.end()) {
        items_[key] = Item{name, text};
        return;
    }
    if (found->second.text == text) return;  // no change, nothing to tell
    found->second.text = text;
    const std::string payload = latin1ToUtf8(found->second.name) + "\n" + latin1ToUtf8(text);
    std::vector<std::shared_ptr<Peer>> linked;
    for (auto& [socket, peer] : peers_)
        if (peer->links.count(key)) linked.push_back(peer);
    for (auto& peer : linked) send(*peer, verbData, payload);
}

std::string LinkServer::item(const std::string& name) const
{
    auto found = items_.find(itemKey(name));
    return found == items_.end() ? std::string{} : found->second.text;
}

int LinkServer::conversationCount() const
{
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(),
                                          [](const auto& p) { return p.second->initiated; }));
}

int LinkServer::linkCount() const
{
    int n = 0;
    for (const auto& [socket, peer] : peers_) n += static_cast<int>(peer->links.size());
    return n;
}

}  // namespace plotlink
