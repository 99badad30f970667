// The client side of a plot link conversation over QLocalSocket.
#include "common/link/link_client.h"

#include "common/link/frame.h"
#include "common/link/link_folder.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace plotlink {

std::string linkErrorText(int error)
{
    switch (error) {
    case errNoServer: return "No foreign application responded to a DDE initiate";
    case errRefused: return "Foreign application won't perform DDE method or operation";
    case errTimeout: return "Timeout while waiting for DDE response";
    case errLinkFolder: return "Permission denied";
    case errBusy: return "Destination is busy";
    default: return "Plot link error " + std::to_string(error);
    }
}

struct LinkClient::Reader {
    FrameReader frames;
};

struct LinkClient::Wait {
    QEventLoop loop;
    bool answered = false;
    bool accepted = false;
    bool lost = false;
};

LinkClient::LinkClient(QObject* parent) : QObject(parent) {}

LinkClient::~LinkClient()
{
    onClosed = nullptr;
    onData = nullptr;
    close();
}

int LinkClient::fail(int error, const std::string& text)
{
    lastErrorText_ = text.empty() ? linkErrorText(error) : text;
    return error;
}

bool LinkClient::isOpen() const
{
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void LinkClient::close()
{
    ++generation_;
    teardown();
}

void LinkClient::teardown()
{
    if (wait_) {
        wait_->lost = true;
        wait_->loop.quit();
    }
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    reader_.reset();
}

int LinkClient::open(const std::string& serviceBarTopic)
{
    const auto bar = serviceBarTopic.find('|');
    if (bar == std::string::npos) return open(serviceBarTopic, std::string{});
    return open(serviceBarTopic.substr(0, bar), serviceBarTopic.substr(bar + 1));
}

int LinkClient::open(const std::string& service, const std::string& topic)
{
    if (wait_) return fail(errBusy);
    close();
    lastErrorText_.clear();
    const std::string path = socketPath(service);
    if (path.empty()) return fail(errNoServer);
    std::string why;
    if (!linkFolderIsSafe(why)) {
        // A missing folder only means that no server has ever run.
        if (!prepareLinkFolder(why)) return fail(errLinkFolder, why);
        return fail(errNoServer);
    }

    socket_ = new QLocalSocket(this);
    reader_ = std::make_unique<Reader>();
    connect(socket_, &QLocalSocket::readyRead, this, &LinkClient::readFrames);
    connect(socket_, &QLocalSocket::disconnected, this, &LinkClient::lost);
    socket_->connectToServer(QString::fromStdString(path));
    if (socket_->state() != QLocalSocket::ConnectedState) {
        bool connected = false;
        if (socket_->state() != QLocalSocket::UnconnectedState) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            connect(socket_, &QLocalSocket::connected, &loop, &QEventLoop::quit);
            connect(socket_, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
            timer.start(timeout_);
            loop.exec();
            connected = socket_ && socket_->state() == QLocalSocket::ConnectedState;
        }
        if (!connected) {
            close();
            return fail(errNoServer);
        }
    }
    const int result = request(verbInit, latin1ToUtf8(topic));
    if (result == errRefused) return fail(errNoServer);  // no such topic
    return result;
}

int LinkClient::advise(const std::string& item)
{
    return request(verbAdvise, latin1ToUtf8(item));
}

int LinkClient::execute(const std::string& command)
{
    return request(verbExec, latin1ToUtf8(command));
}

int LinkClient::request(const char* verb, const std::string& argument)
{
    if (wait_) return fail(errBusy);
    if (!isOpen()) return fail(errNoServer);
    const auto frame = encodeFrame(verb, argument);
    if (!frame) return fail(errRefused);

    Wait wait;
    wait_ = &wait;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &wait.loop, &QEventLoop::quit);
    socket_->write(frame->data(), static_cast<qint64>(frame->size()));
    socket_->flush();
    // The answer may already be waiting in the socket.
    readFrames();
    if (!wait.answered && !wait.lost) {
        timer.start(timeout_);
        wait.loop.exec();
    }
    wait_ = nullptr;
    if (wait.answered) {
        if (wait.accepted) {
            lastErrorText_.clear();
            return 0;
        }
        return fail(errRefused);
    }
    if (wait.lost) return fail(errNoServer);
    // No answer in time: the conversation is in an unknown state, so it ends here.
    close();
    return fail(errTimeout);
}

void LinkClient::readFrames()
{
    if (!socket_ || !reader_) return;
    const QByteArray bytes = socket_->readAll();
    reader_->frames.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Message message;
    for (;;) {
        const FrameReader::Status status = reader_->frames.next(message);
        if (status == FrameReader::Status::NeedMore) return;
        if (status == FrameReader::Status::Malformed) {
            lost();
            return;
        }
        if (message.verb == verbAck || message.verb == verbNack) {
            if (wait_ && !wait_->answered) {
                wait_->answered = true;
                wait_->accepted = message.verb == verbAck;
                wait_->loop.quit();
            }
        } else if (message.verb == verbData) {
            const auto newline = message.argument.find('\n');
            const std::string item = utf8ToLatin1(message.argument.substr(0, newline));
            const std::string text = newline == std::string::npos
                                         ? std::string{}
                                         : utf8ToLatin1(message.argument.substr(newline + 1));
            const unsigned generation = generation_;
            QMetaObject::invokeMethod(
                this,
                [this, generation, item, text] {
                    if (generation == generation_ && onData) onData(item, text);
                },
                Qt::QueuedConnection);
        } else {
            // A server never sends INIT, ADVISE or EXEC.
            lost();
            return;
        }
    }
}

void LinkClient::lost()
{
    const bool hadSocket = socket_ != nullptr;
    teardown();
    if (!hadSocket) return;
    const unsigned generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_ && onClosed) onClosed();
        },
        Qt::QueuedConnection);
}

}  // namespace plotlink
