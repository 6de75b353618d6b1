/*
 * Serves HTTP on the owner's thread. onNewConnection counts each socket and wires it. onReadyRead
 * collects that socket's bytes and cuts out each complete request, records it, emits
 * requestReceived and passes it to answer. answer picks a route, the handler or a 404 and wraps
 * the reply in a send closure, which runs at once, after a timer or later from release(). drip
 * writes chunked bodies one piece per timer tick.
 */
#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

// An unknown code still gets a phrase, e.g. 418 is sent as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Sends `body` in pieces, one piece per timer tick, then closes when asked to.
void drip(QPointer<QTcpSocket> socket, QByteArray body, int chunk, int pauseMs, bool closeAfter)
{
    // The QPointer turns null when the socket is deleted between ticks, which ends the chain.
    if (!socket)
        return;
    if (body.isEmpty()) {
        if (closeAfter)
            socket->disconnectFromHost();
        return;
    }
    // With a 10-byte body and chunk 4, the ticks write 4, 4 and 2 bytes; the next call sees an
    // empty body and closes only if closeAfter. Using the socket as the timer's context drops a
    // pending tick when the socket is destroyed.
    socket->write(body.left(chunk));
    body.remove(0, chunk);
    QTimer::singleShot(pauseMs, socket, [socket, body, chunk, pauseMs, closeAfter] {
        drip(socket, body, chunk, pauseMs, closeAfter);
    });
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Sockets must not report back into a half-destroyed server.
    m_server.close();
    // Disconnecting from this removes the readyRead and disconnected lambdas, which touch
    // m_buffers and m_openConnections and must not run while the server is being destroyed.
    const auto sockets = m_server.findChildren<QTcpSocket*>() + findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

bool LoopbackHttpServer::listen(const QHostAddress& address, quint16 port)
{
    // Port 0 lets the system pick a free port; port() reports it afterwards.
    return m_server.listen(address, port);
}

quint16 LoopbackHttpServer::port() const { return m_server.serverPort(); }
QHostAddress LoopbackHttpServer::address() const { return m_server.serverAddress(); }

QString LoopbackHttpServer::origin() const
{
    return QStringLiteral("http://%1:%2").arg(address().toString()).arg(port());
}

QUrl LoopbackHttpServer::url(const QString& path) const { return QUrl(origin() + path); }

void LoopbackHttpServer::route(const QByteArray& path, Response response)
{
    // insert replaces any earlier response for the same path.
    m_routes.insert(path, std::move(response));
}

void LoopbackHttpServer::setHandler(Handler handler) { m_handler = std::move(handler); }

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requestsFor(const QByteArray& path) const
{
    QList<Request> found;
    for (const Request& r : m_requests) {
        if (r.path() == path)
            found.append(r);
    }
    return found;
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Each turn runs a fresh loop that quits after 20 ms or on the next request. The deadline is
    // checked only between turns, so the wait can run up to about 20 ms past timeoutMs.
    while (m_requests.size() < count && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        connect(this, &LoopbackHttpServer::requestReceived, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_requests.size() >= count;
}

void LoopbackHttpServer::onNewConnection()
{
    // One newConnection signal can stand for several pending sockets, so all of them are taken
    // here.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_openConnections;
        // This high-water mark survives connections closing, so a test can check a limit after the
        // fact.
        m_maxOpenConnections = std::max(m_maxOpenConnections, m_openConnections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_openConnections;
            // The buffer entry goes with the socket; deleteLater is needed because this runs
            // inside the socket's own signal.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    // The buffer persists across readyRead calls, because a request can arrive split over several
    // reads.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read can hold several pipelined requests.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Lines are split on '\n' and trimmed, which strips the '\r'. A line whose colon is at
        // position 0, or that has no colon, is skipped as a header.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing or non-numeric Content-Length gives 0, so such a body is taken as empty.
        const qsizetype length = request.header("content-length").toLongLong();
        // Waits for the whole body and parses the header again on the next read. E.g. with
        // "\r\n\r\n" at 100 and length 10, 114 bytes are needed.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Only this request's bytes are consumed; any remainder starts the next turn of the loop.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        // The request is recorded and announced before answering, so waitForRequests and
        // requests() see it even when its answer is held.
        Q_EMIT requestReceived();
        answer(socket, request);
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    Response response;
    // The lookup uses the path without the query; a route beats the handler, and with neither the
    // answer is a 404 "not found".
    const auto routed = m_routes.constFind(request.path());
    if (routed != m_routes.cend())
        response = *routed;
    else if (m_handler)
        response = m_handler(request);
    else
        response = Response::text("not found", "text/plain", 404);

    // Guarded because a delayed or held send can run after the socket is gone; it then does
    // nothing.
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, response] {
        if (!guarded)
            return;
        if (response.dropConnection) {
            guarded->abort();
            return;
        }
        // Without Content-Length the reply says Connection: close and the body ends when the
        // server disconnects; otherwise the length is sent and the connection stays open.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (!response.omitContentLength)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += response.omitContentLength ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        guarded->write(head);
        // For a chunked body, omitContentLength is passed as drip's closeAfter, so the close comes
        // after the last piece.
        if (response.chunkBytes > 0) {
            drip(guarded, response.body, response.chunkBytes, response.chunkDelayMs,
                 response.omitContentLength);
        } else {
            guarded->write(response.body);
            if (response.omitContentLength)
                guarded->disconnectFromHost();
        }
    };
    // held is checked first, so a held response ignores delayMs. A delayed send uses the socket as
    // its context and is dropped if the socket is destroyed.
    if (response.held)
        m_held.append(send);
    else if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

int LoopbackHttpServer::release()
{
    // The list is emptied before sending, so a hold added during these sends waits for the next
    // release; the count includes sends to closed sockets.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& send : held)
        send();
    return int(held.size());
}
