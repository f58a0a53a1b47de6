// A secure web server on the loopback address for the background map tests.
//
// It makes its own key and self-signed certificate for 127.0.0.1 with OpenSSL,
// writes the certificate as the client's trust anchor, and answers each
// connection by the mode the test chose. Nothing leaves the machine; the
// server stops with the object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tqmaptest {

// One background thread takes connections one at a time: it shakes hands, reads the request
// header, records the path, answers by the current mode and closes. The test thread steers it
// through the atomic mode and the locked picture, and reads back counts and paths. A mode change
// takes effect when the next answer is chosen, not when the connection opens.
class LoopbackTileServer {
 public:
  enum class Mode { Picture, Slow, Garbage, RedirectToPlain, Oversized, NotFound, BadStatusLine };

  // The order matters: the certificate file and the listening port are ready before the
  // constructor returns, so a client can connect at once.
  explicit LoopbackTileServer(const std::string& certificateFile) : m_certificateFile(certificateFile) {
    m_key = EVP_EC_gen("P-256");
    m_cert = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(m_cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
    // Backdated by a minute, so a small difference in clock readings does not make the certificate
    // not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(m_cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
    X509_set_pubkey(m_cert, m_key);
    X509_NAME* name = X509_get_subject_name(m_cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)"127.0.0.1", -1, -1, 0);
    X509_set_issuer_name(m_cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, m_cert, m_cert, nullptr, nullptr, 0);
    // The alternative name lets a client match the certificate to the IP address; CA:TRUE lets the
    // same certificate stand as its own issuer.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(m_cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes after every field and extension is set, because the signature covers them.
    X509_sign(m_cert, m_key, EVP_sha256());
    if (FILE* f = std::fopen(certificateFile.c_str(), "w")) {
      PEM_write_X509(f, m_cert);
      std::fclose(f);
    }
    // A client that gives up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(m_ctx, m_cert);
    SSL_CTX_use_PrivateKey(m_ctx, m_key);

    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    bind(m_listen, (sockaddr*)&address, sizeof address);
    listen(m_listen, 8);
    socklen_t length = sizeof address;
    getsockname(m_listen, (sockaddr*)&address, &length);
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the TLS context, the listening socket and the port.
    m_thread = std::thread([this] { _Serve(); });
  }

  // The thread is joined before anything it uses is closed or freed.
  ~LoopbackTileServer() {
    m_stop = true;
    m_thread.join();
    close(m_listen);
    SSL_CTX_free(m_ctx);
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
    std::remove(m_certificateFile.c_str());
  }
  LoopbackTileServer(const LoopbackTileServer&) = delete;
  LoopbackTileServer& operator=(const LoopbackTileServer&) = delete;

  int Port() const { return m_port; }
  void SetMode(Mode mode) { m_mode = mode; }
  void SetPicture(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_picture = bytes;
  }
  // Connections accepted, whether or not a request came through them.
  int Requests() const { return m_requests; }
  // Waits until the connection in hand is answered (a slow answer outlives the client's time-out).
  void WaitIdle() const {
    while (m_busy) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_paths;
  }

 private:
  void _Serve() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      // The 50 ms time-out brings the loop back to check m_stop even when no client connects.
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept(m_listen, nullptr, nullptr);
      if (client < 0) continue;
      m_busy = true;
      ++m_requests;
      SSL* ssl = SSL_new(m_ctx);
      SSL_set_fd(ssl, client);
      // A failed handshake still counts in Requests() but adds nothing to Paths().
      if (SSL_accept(ssl) == 1) _Answer(ssl);
      SSL_shutdown(ssl);
      SSL_free(ssl);
      close(client);
      m_busy = false;
    }
  }

  void _Answer(SSL* ssl) {
    std::string request;
    char buffer[4096];
    // A blank line ends the header. A closed connection ends the read without an answer, and the
    // size limit bounds a header that never ends.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, n);
    }
    // The path lies between the first two spaces: in "GET /a.png HTTP/1.1" start is 4 and end is
    // 10, giving "/a.png".
    const size_t start = request.find(' ') + 1, end = request.find(' ', start);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_paths.push_back(request.substr(start, end - start));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n", body;
    switch (m_mode.load()) {
      case Mode::Picture: {
        std::lock_guard<std::mutex> lock(m_lock);
        body = m_picture;
        break;
      }
      case Mode::Slow:
        // Up to 60 waits of 50 ms, about 3 seconds, cut short when the server stops.
        for (int i = 0; i < 60 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        body = "late";
        break;
      case Mode::Garbage:
        // A valid PNG signature followed by 500 bytes that are no PNG chunks, so a check of the
        // signature alone accepts it.
        body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(500, 'x');
        break;
      case Mode::RedirectToPlain:
        // The target is plain HTTP on this same port, which speaks only TLS.
        head = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(m_port) + "/tile.png\r\n";
        break;
      case Mode::Oversized:
        body.assign(256 * 1024, 'x');
        // Replaces eight bytes by eight, so the body stays at 262144 bytes.
        body.replace(0, 8, std::string("\x89PNG\r\n\x1a\n", 8));
        break;
      case Mode::NotFound:
        head = "HTTP/1.1 404 Not Found\r\n";
        break;
      case Mode::BadStatusLine:
        head = "HTP/1.1 200 OK\r\n";
        break;
    }
    // The blank line that ends the header is added only here, so each mode can supply its own
    // leading lines.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    const std::string answer = head + body;
    for (size_t sent = 0; sent < answer.size();) {
      // Writes at most 16384 bytes, the plaintext limit of one TLS record, and advances by what
      // was really written.
      const int n = SSL_write(ssl, answer.data() + sent, (int)std::min<size_t>(answer.size() - sent, 16384));
      if (n <= 0) break;
      sent += n;
    }
  }

  std::string m_certificateFile;
  EVP_PKEY* m_key = nullptr;
  X509* m_cert = nullptr;
  SSL_CTX* m_ctx = nullptr;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<Mode> m_mode{Mode::Picture};
  std::atomic<int> m_requests{0};
  std::atomic<bool> m_busy{false};
  std::mutex m_lock;
  std::string m_picture;
  std::vector<std::string> m_paths;
  std::thread m_thread;
};

}  // namespace tqmaptest
