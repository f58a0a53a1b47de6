/*
 * Fetches web resources over HTTPS through libcurl, behind classes shaped like MFC's WinInet
 * wrappers. A session hands out a connection, the connection builds the URL for a request, and the
 * file object runs the whole transfer in SendRequest. The answer is held in memory, so Read copies
 * from a buffer and never touches the network. Size limit, timeouts and CA file come from
 * process-wide settings, copied under a lock at the start of each request. AfxParseURL splits an
 * address into the parts these calls take.
 */
#include "platform/net/Internet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

IMPLEMENT_DYNAMIC(CInternetException, CException)

namespace {

// Guards g_settings. Getter and setter copy the whole struct under it, so a request never sees
// half of an update.
std::mutex g_settingsLock;
TqInternetSettings g_settings;

// Run from the session constructor; call_once keeps several sessions or threads from initialising
// curl twice.
void _GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cast matters: isalnum is undefined for negative char values.
bool _HostCharacter(char c) { return std::isalnum((unsigned char)c) || c == '.' || c == '-'; }

struct Transfer {
  std::vector<unsigned char>* body;
  size_t limit;
  bool tooLarge = false;
};

size_t _Write(char* data, size_t size, size_t count, void* user) {
  Transfer* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // A chunk is taken whole or not at all. With a limit of 100 and 90 bytes held, 10 more fit, but
  // 20 more set tooLarge and end the transfer.
  if (transfer->body->size() + n > transfer->limit) {
    transfer->tooLarge = true;
    return 0;  // curl stops with a write error
  }
  transfer->body->insert(transfer->body->end(), data, data + n);
  return n;
}

// What a failure means to a user; never the URL. connected: the secure
// channel was set up, so what follows is about the server's answer.
CInternetException* _Exception(CURLcode code, bool tooLarge, bool connected) {
  // Curl reports the stop made by _Write as a plain write error, so the flag is needed to tell an
  // oversized body from other failures.
  if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    return new CInternetException(ERROR_INTERNET_BODY_TOO_LARGE,
                                  "The server's answer exceeds the size limit.");
  static const char kInvalidAnswer[] = "The server's answer is not a valid HTTP answer.";
  // These defaults stand for every code the switch does not name, such as a refused connection.
  DWORD error = ERROR_INTERNET_CANNOT_CONNECT;
  const char* what = "The server could not be reached.";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      error = ERROR_INTERNET_TIMEOUT;
      what = "The server did not answer in time.";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      error = ERROR_INTERNET_NAME_NOT_RESOLVED;
      what = "The server name could not be resolved.";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Once the secure channel stood, the protocol refused is the answer's:
      // a status line that is not HTTP reads as HTTP/0.9, which is not spoken.
      if (connected) {
        error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        what = kInvalidAnswer;
        break;
      }
      [[fallthrough]];
    case CURLE_URL_MALFORMAT:
      error = ERROR_INTERNET_INVALID_URL;
      what = "The address is not a secure web address.";
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      error = ERROR_HTTP_INVALID_SERVER_RESPONSE;
      what = kInvalidAnswer;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      error = ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
      what = "The server's identity could not be verified.";
      break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      error = ERROR_INTERNET_CONNECTION_ABORTED;
      what = "The connection was closed before the answer was complete.";
      break;
    default:
      break;
  }
  CString text;
  text.Format("%s (%s)", what, curl_easy_strerror(code));
  return new CInternetException(error, text);
}

}  // namespace

void TqSetInternetSettings(const TqInternetSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_settings = settings;
}

TqInternetSettings TqGetInternetSettings() {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  return g_settings;
}

BOOL AfxParseURL(const char* url, DWORD& serviceType, CString& server, CString& object, WORD& port) {
  serviceType = AFX_INET_SERVICE_UNK;
  server.Empty();
  object.Empty();
  port = INTERNET_INVALID_PORT_NUMBER;
  if (!url) return FALSE;
  const CString text(url);
  const int schemeEnd = text.Find("://");
  // Covers both a missing "://" (-1) and an empty scheme (0).
  if (schemeEnd <= 0) return FALSE;
  const CString scheme = text.Left(schemeEnd);
  WORD defaultPort = 0;
  if (scheme.CompareNoCase("https") == 0) {
    serviceType = AFX_INET_SERVICE_HTTPS;
    defaultPort = 443;
  } else if (scheme.CompareNoCase("http") == 0) {
    serviceType = AFX_INET_SERVICE_HTTP;
    defaultPort = 80;
  } else {
    return FALSE;
  }
  const CString rest = text.Mid(schemeEnd + 3);
  int pathStart = rest.FindOneOf("/?");
  const CString authority = pathStart < 0 ? rest : rest.Left(pathStart);
  object = pathStart < 0 ? CString("/") : rest.Mid(pathStart);
  if (object[0] == '?') object = "/" + object;
  // Refuses spaces, control characters and non-ASCII bytes, so a line break cannot reach the
  // request line; callers must percent-encode these beforehand.
  for (int i = 0; i < object.GetLength(); ++i)
    if ((unsigned char)object[i] <= ' ' || (unsigned char)object[i] >= 0x7F) return FALSE;
  // No user part: a '@' would let the text name another host than it shows.
  const int colon = authority.ReverseFind(':');
  // The split is at the last colon: "a:b:80" leaves "a:b" as the server, which the character check
  // then refuses.
  server = colon < 0 ? authority : authority.Left(colon);
  if (server.IsEmpty()) return FALSE;
  for (int i = 0; i < server.GetLength(); ++i)
    if (!_HostCharacter(server[i])) return FALSE;
  port = defaultPort;
  if (colon >= 0) {
    const CString digits = authority.Mid(colon + 1);
    // Five digits at most keep value within 99999, so the sum cannot overflow before the range
    // check.
    if (digits.IsEmpty() || digits.GetLength() > 5) return FALSE;
    long value = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
      if (!std::isdigit((unsigned char)digits[i])) return FALSE;
      value = value * 10 + (digits[i] - '0');
    }
    if (value < 1 || value > 65535) return FALSE;
    port = (WORD)value;
  }
  return TRUE;
}

CInternetSession::CInternetSession(const char*, DWORD_PTR, DWORD, const char*, const char*, DWORD) {
  _GlobalInit();
}

CInternetSession::~CInternetSession() = default;

CHttpConnection* CInternetSession::GetHttpConnection(const char* server, WORD port, const char*,
                                                     const char*) {
  if (!server || !*server) return nullptr;
  return new CHttpConnection(server,
                             port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTPS_PORT : port);
}

CHttpConnection::CHttpConnection(const CString& server, WORD port) : m_server(server), m_port(port) {}
CHttpConnection::~CHttpConnection() = default;

// Sends nothing yet. Returns null unless the request is a GET with the secure flag and an object
// starting with '/'; the caller must check.
CHttpFile* CHttpConnection::OpenRequest(int verb, const char* object, const char*, DWORD_PTR, const char**,
                                        const char*, DWORD flags) {
  // Plain HTTP is never spoken.
  if (verb != HTTP_VERB_GET || !(flags & INTERNET_FLAG_SECURE) || !object || object[0] != '/') return nullptr;
  CString url;
  url.Format("https://%s:%u%s", m_server.GetString(), (unsigned)m_port, object);
  return new CHttpFile(url);
}

CHttpFile::CHttpFile(const CString& url) : m_url(url) {}
CHttpFile::~CHttpFile() = default;

// Blocks until the transfer ends. Any complete HTTP answer gives TRUE, even a 404, so check the
// status as well. FALSE means no curl handle; a failed transfer throws.
BOOL CHttpFile::SendRequest(const char*, DWORD, void*, DWORD) {
  const TqInternetSettings settings = TqGetInternetSettings();
  m_body.clear();
  m_read = 0;
  m_status = 0;
  CURL* curl = curl_easy_init();
  if (!curl) return FALSE;
  Transfer transfer{&m_body, settings.maxBodyBytes};
  curl_easy_setopt(curl, CURLOPT_URL, m_url.GetString());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect comes back to the caller as its 3xx status and is not followed to another host.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name, on top of the chain check above.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Left unset, curl uses its default CA store.
  if (!settings.caFile.IsEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.GetString());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
  // Stops early when the server declares too large a length; _Write catches answers that declare
  // none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)settings.maxBodyBytes);
  // Keeps curl from using signals for timeouts, which would be unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, _Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // Both values must be read before the cleanup, which frees the handle; the cleanup in turn
  // precedes the throw, so no failure leaks it.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t secured = 0;  // microseconds until the secure channel stood; 0 when it never did
  curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &secured);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    // Drops a partial body. m_status is still 0 here, so QueryInfoStatusCode returns FALSE after a
    // failure.
    m_body.clear();
    throw _Exception(code, transfer.tooLarge, secured > 0);
  }
  m_status = status;
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) const {
  status = (DWORD)m_status;
  return m_status != 0;
}

// Returns 0 at the end. A 10-byte body read 4 at a time gives 4, 4, 2, 0. m_read never passes the
// body size, so the subtraction cannot wrap.
UINT CHttpFile::Read(void* buffer, UINT count) {
  const size_t n = std::min((size_t)count, m_body.size() - m_read);
  if (n) memcpy(buffer, m_body.data() + m_read, n);
  m_read += n;
  return (UINT)n;
}

// Resets both together to keep that rule; the status stays readable.
void CHttpFile::Close() {
  m_body.clear();
  m_read = 0;
}
