// The MFC internet classes the chart uses, over libcurl.
//
// Only secure HTTP is spoken: every request checks the server's certificate
// and host name, follows no redirect, and is bounded by a connect time-out, a
// total time-out and a maximum body size (process-wide settings). The whole
// exchange runs in SendRequest; Read then hands out the body. Failures to
// connect, to agree on a secure channel, time-outs and bodies over the limit
// throw CInternetException, whose message never holds the request's URL (it
// may carry an access key).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/AfxException.h"
#include "platform/core/AfxString.h"

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define HTTP_VERB_GET 1

#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_HTTPS 0x1004
#define AFX_INET_SERVICE_UNK 0x1000

// Error codes of CInternetException.
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157
#define ERROR_INTERNET_BODY_TOO_LARGE 12999

// The limits every request keeps, process-wide.
struct TqInternetSettings {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  size_t maxBodyBytes = 32u << 20;
  // Trust anchors (PEM file); empty: the system's store.
  CString caFile;
};
void TqSetInternetSettings(const TqInternetSettings& settings);
TqInternetSettings TqGetInternetSettings();

class CInternetException : public CException {
  DECLARE_DYNAMIC(CInternetException)
 public:
  CInternetException(DWORD error, const CString& what) : m_dwError(error), m_what(what) {}
  DWORD m_dwError;

 protected:
  CString _Message() const override { return m_what; }

 private:
  CString m_what;
};

// Splits an URL into its service, server, object path (with the query) and
// port; FALSE for a text that is no URL of a known scheme.
BOOL AfxParseURL(const char* url, DWORD& serviceType, CString& server, CString& object, WORD& port);

class CHttpFile;

class CHttpConnection {
 public:
  CHttpConnection(const CString& server, WORD port);
  virtual ~CHttpConnection();
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  // Only GET with INTERNET_FLAG_SECURE is offered; anything else gives null.
  CHttpFile* OpenRequest(int verb, const char* object, const char* referer = nullptr, DWORD_PTR context = 1,
                         const char** acceptTypes = nullptr, const char* version = nullptr,
                         DWORD flags = INTERNET_FLAG_SECURE);
  void Close() {}

 private:
  CString m_server;
  WORD m_port;
};

class CHttpFile {
 public:
  CHttpFile(const CString& url);
  virtual ~CHttpFile();
  CHttpFile(const CHttpFile&) = delete;
  CHttpFile& operator=(const CHttpFile&) = delete;

  // Runs the request; throws CInternetException when no answer came whole.
  BOOL SendRequest(const char* headers = nullptr, DWORD headersLength = 0, void* optional = nullptr,
                   DWORD optionalLength = 0);
  BOOL QueryInfoStatusCode(DWORD& status) const;
  // Up to count bytes of the body; 0 at its end.
  UINT Read(void* buffer, UINT count);
  void Close();

 private:
  CString m_url;
  long m_status = 0;
  std::vector<unsigned char> m_body;
  size_t m_read = 0;
};

class CInternetSession {
 public:
  CInternetSession(const char* agent = nullptr, DWORD_PTR context = 1,
                   DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG, const char* proxy = nullptr,
                   const char* proxyBypass = nullptr, DWORD flags = 0);
  virtual ~CInternetSession();
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  CHttpConnection* GetHttpConnection(const char* server, WORD port = INTERNET_INVALID_PORT_NUMBER,
                                     const char* user = nullptr, const char* password = nullptr);
  void Close() {}
};
