/*
 * Exercises the URL splitter with a table of accepted and refused addresses, then the path from
 * session to connection to request. Apart from the last step it needs no network, and that step
 * only tries a loopback port, so the tests run without an outside server.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/net/Internet.h"

namespace {

TEST(AfxParseURL, SplitsSecureAddressesAndRefusesWhatCouldMisleadTheRequest) {
  // A null server marks a row where only the return value is checked. The ftp row is refused too,
  // yet its outputs are compared.
  const struct {
    const char* url;
    BOOL ok;
    DWORD service;
    const char* server;
    const char* object;
    WORD port;
  } cases[] = {
      {"https://tiles.example/maps/a/static/1,2,3,4/x.png?key=k", TRUE, AFX_INET_SERVICE_HTTPS,
       "tiles.example", "/maps/a/static/1,2,3,4/x.png?key=k", 443},
      {"https://127.0.0.1:8443/t?x=1", TRUE, AFX_INET_SERVICE_HTTPS, "127.0.0.1", "/t?x=1", 8443},
      {"https://host?q=1", TRUE, AFX_INET_SERVICE_HTTPS, "host", "/?q=1", 443},
      {"http://host/t", TRUE, AFX_INET_SERVICE_HTTP, "host", "/t", 80},
      {"ftp://host/t", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
      {"https://user@evil.example/t", FALSE, 0, nullptr, nullptr, 0},  // a user part hides the real host
      {"https://host:99999/t", FALSE, 0, nullptr, nullptr, 0},
      {"https://host:/t", FALSE, 0, nullptr, nullptr, 0},
      {"https://host/a b", FALSE, 0, nullptr, nullptr,
       0},  // a blank or control byte would split the request line
      {"https://host/a\r\nX: y", FALSE, 0, nullptr, nullptr, 0},
      {"https:///t", FALSE, 0, nullptr, nullptr, 0},
      {"", FALSE, 0, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    // No row expects 99 or 1, so an output left unwritten shows up as a mismatch.
    DWORD service = 99;
    CString server, object;
    WORD port = 1;
    EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok) << c.url;
    if (!c.server) continue;
    EXPECT_EQ(service, c.service) << c.url;
    EXPECT_EQ(server, CString(c.server)) << c.url;
    EXPECT_EQ(object, CString(c.object)) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
}

TEST(CHttpConnection, OpensOnlySecureGetRequests) {
  CInternetSession session;
  std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection("127.0.0.1", 1));
  ASSERT_TRUE(connection);
  // Flags of 0 lack INTERNET_FLAG_SECURE; the next call keeps the default flags and fails on the
  // verb alone.
  EXPECT_EQ(connection->OpenRequest(HTTP_VERB_GET, "/t", nullptr, 1, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(connection->OpenRequest(2, "/t"), nullptr);
  std::unique_ptr<CHttpFile> file(connection->OpenRequest(HTTP_VERB_GET, "/t"));
  ASSERT_TRUE(file);
  // Nothing listens on port 1 of the loopback address: the refusal comes as an exception.
  try {
    file->SendRequest();
    ADD_FAILURE() << "no exception";
  } catch (CInternetException* e) {
    EXPECT_EQ(e->m_dwError, (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
    // MFC exceptions are thrown by pointer, so the catcher has to release them.
    e->Delete();
  }
}

}  // namespace
