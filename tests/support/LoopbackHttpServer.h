#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A real HTTP/1.1 server on a loopback address, for tests. It runs on the thread that owns it
// (the test's event loop must turn, e.g. through QTRY_* or QSignalSpy::wait), records every
// request, and answers from routes or a handler. Several servers on 127.0.0.1, 127.0.0.2, …
// stand for several sites.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                  // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        QByteArray path() const
        {
            const int q = target.indexOf('?');
            return q < 0 ? target : target.left(q);
        }
    };

    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;          // wait before the status line
        int chunkBytes = 0;       // > 0: send the body in pieces of this size ...
        int chunkDelayMs = 0;     // ... with this pause between them
        bool omitContentLength = false; // end the body by closing the connection
        bool dropConnection = false;    // close without answering
        bool held = false;              // kept back until release(): a request stays in
                                        // flight for as long as the test needs, on any machine

        static Response text(QByteArray body, QByteArray type = "text/plain; charset=utf-8",
                             int status = 200)
        {
            Response r;
            r.status = status;
            r.body = std::move(body);
            r.headers.append({"Content-Type", std::move(type)});
            return r;
        }
        static Response redirect(const QByteArray& location, int status = 302)
        {
            Response r;
            r.status = status;
            r.headers.append({"Location", location});
            return r;
        }
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on `address` (a loopback address) and a free port; false when that fails.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QHostAddress address() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path = QStringLiteral("/")) const;
    QString origin() const;

    // Answers requests for this exact path (query ignored). Routes win over the handler.
    void route(const QByteArray& path, Response response);
    void setHandler(Handler handler);

    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requestsFor(const QByteArray& path) const;
    void clearRequests() { m_requests.clear(); }
    // Turns the event loop until `count` requests arrived or the time ran out.
    bool waitForRequests(int count, int timeoutMs = 30000);
    // Sends the held answers (Response::held) of the requests received so far, in the order
    // they came, and answers how many there were. An answer to a connection closed meanwhile
    // goes nowhere.
    int release();
    // Answers kept back now.
    int heldCount() const { return int(m_held.size()); }
    // Connections currently open (to check per-host limits).
    int openConnections() const { return m_openConnections; }
    int maxOpenConnections() const { return m_maxOpenConnections; }

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<std::function<void()>> m_held;
    int m_openConnections = 0;
    int m_maxOpenConnections = 0;
};
