#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TqChart/geo/TqBackgroundOverlay.h"
#include "TqChart/geo/TqGeoGridOverlay.h"
#include "TqChart/geo/TqMapProviders.h"
#include "TqChart/mapbase/tests/TqImageFixtures.h"
#include "TqLoopbackTileServer.h"
#include "TqMapTestScene.h"
#include "platform/core/MessageBox.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "platform/gdi/Gdi.h"
#include "platform/net/Internet.h"

namespace {

using tqmaptest::LoopbackTileServer;
using tqmaptest::MapScene;
using tqmaptest::ProjUtm32;

const COLORREF kQuarter[2][2] = {{RGB(30, 60, 200), RGB(230, 200, 30)},  // south: west, east
                                 {RGB(200, 30, 40), RGB(40, 180, 60)}};  // north: west, east

std::string TempPath(const char* name) {
  const char* tmp = std::getenv("TQ_TEST_TMP");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_" + std::to_string(getpid());
}

// A 64 x 64 PNG, one colour per quarter.
std::string QuarterPng() {
  CTqImage image;
  image.CreateNewBitmap(64, 64, 24, 0);
  for (int row = 0; row < 64; ++row)
    for (int column = 0; column < 64; ++column) {
      const COLORREF c = kQuarter[row / 32][column / 32];
      BYTE* p = image.GetBits() + row * image.GetScanLineWidth() + 3 * column;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  const std::string path = TempPath("quarters.png");
  TqSaveBitmapAsPng((HBITMAP)image.GetSafeHandle(), path.c_str());
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove(path.c_str());
  return bytes.str();
}

// The 8 x 8 JPEG of the image tests with a frame header declaring another size.
std::string JpegDeclaring(int width, int height) {
  std::string bytes(reinterpret_cast<const char*>(kJpeg8x8), sizeof kJpeg8x8);
  const size_t frame = bytes.find("\xFF\xC0", 0, 2);
  bytes[frame + 5] = char(height >> 8), bytes[frame + 6] = char(height & 0xFF);
  bytes[frame + 7] = char(width >> 8), bytes[frame + 8] = char(width & 0xFF);
  return bytes;
}

std::vector<std::string> g_messages;
int Capture(const char* text, const char*, UINT, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

// Longitude/latitude to spherical web Mercator metres.
void ToMercator(double lon, double lat, double& x, double& y) {
  constexpr double R = 6378137.0;
  x = R * lon * M_PI / 180;
  y = R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360));
}

const char kToken[] = "SECRET t&ken";

// A UTM zone 32 map around 9 E, 55 N with a grid and a background from the
// loopback server, whose certificate is the client's only trust anchor.
class BackgroundScene : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    m_previousHandler = TqSetMessageBoxHandler(Capture);
    m_server = std::make_unique<LoopbackTileServer>(TempPath("anchor.pem"));
    m_server->SetPicture(QuarterPng());
    TqInternetSettings settings;
    settings.caFile = TempPath("anchor.pem").c_str();
    // Generous for a loaded machine; the slow case shortens the total time-out for itself.
    settings.connectTimeoutMs = 10000;
    settings.totalTimeoutMs = 20000;
    settings.maxBodyBytes = 64 * 1024;
    TqSetInternetSettings(settings);

    ProjUtm32 proj;
    proj.Forward(9.0, 55.0, &m_e, &m_n);
    m_scene = std::make_unique<MapScene>(m_e - 100000, m_n - 75000, m_e + 100000, m_n + 75000);
    ASSERT_TRUE(m_scene->Created());
    auto* grid = new CTqGeoGridOverlay;
    m_scene->Chart().AddOverlay(grid);
    m_provider.SetServiceAddress(("https://127.0.0.1:" + std::to_string(m_server->Port())).c_str());
    m_provider.SetAccessToken(kToken);
    m_overlay = new CTqBackgroundOverlay;
    m_overlay->SetMapProvider(&m_provider);
    m_overlay->SetReferenceProjection("UTM-32");
    m_overlay->SetDataValid(1);
    m_scene->Chart().AddOverlay(m_overlay);
    m_scene->Chart().SortOverlaysByDrawingIndex();
  }
  void TearDown() override {
    m_scene.reset();
    m_server.reset();
    TqSetInternetSettings(TqInternetSettings());
    TqSetMessageBoxHandler(m_previousHandler);
  }

  // The colour that the tile puts at UTM (e, n), or 0 near a quarter's edge; bounds "w,s,e,n" of the request.
  COLORREF Expected(const std::string& bounds, double e, double n) const {
    double w = 0, s = 0, east = 0, north = 0;
    std::sscanf(bounds.c_str(), "%lf,%lf,%lf,%lf", &w, &s, &east, &north);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x = 0, y = 0, lon = 0, lat = 0;
    ToMercator(w, s, x0, y0);
    ToMercator(east, north, x1, y1);
    ProjUtm32().Inverse(e, n, &lon, &lat);
    ToMercator(lon, lat, x, y);
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, half = std::max(x1 - x0, y1 - y0) / 2;
    if (std::fabs(x - cx) < 0.05 * half || std::fabs(y - cy) < 0.05 * half) return 0;
    if (std::fabs(x - cx) > 0.95 * half || std::fabs(y - cy) > 0.95 * half) return 0;
    return kQuarter[y > cy][x > cx];
  }

  // The bounds part of the last request path.
  std::string LastBounds() {
    const std::vector<std::string> paths = m_server->Paths();
    if (paths.empty()) return std::string();
    const std::string& path = paths.back();
    const size_t open = path.find("/static/[") + 9, close = path.find(']', open);
    return path.substr(open, close - open);
  }

  // How many probes across the view show their tile colour (a grid line may cover one sample).
  int Matching(const std::string& bounds, int* probes) {
    int matching = 0;
    *probes = 0;
    for (int i = 1; i < 8; ++i)
      for (int j = 1; j < 6; ++j) {
        const double e = m_e - 100000 + i * 25000.0 + 3100, n = m_n - 75000 + j * 25000.0 + 2900;
        const COLORREF want = Expected(bounds, e, n);
        if (!want) continue;
        ++*probes;
        int px = 0, py = 0;
        m_overlay->GetPixels(e, n, &px, &py);
        for (const auto& [dx, dy] : {std::pair{0, 0}, {3, 0}, {0, 3}}) {
          if (m_scene->DC()->GetPixel(px + dx, py + dy) == want) {
            ++matching;
            break;
          }
        }
      }
    return matching;
  }

  bool AnyTileColour() {
    for (int y = 0; y < tqmaptest::kHeight; y += 7)
      for (int x = 0; x < tqmaptest::kWidth; x += 7) {
        const COLORREF c = m_scene->DC()->GetPixel(x, y);
        for (const auto& row : kQuarter)
          for (const COLORREF q : row)
            if (c == q) return true;
      }
    return false;
  }

  std::unique_ptr<LoopbackTileServer> m_server;
  std::unique_ptr<MapScene> m_scene;
  CTqMapBox m_provider;
  CTqBackgroundOverlay* m_overlay = nullptr;  // owned by the chart
  double m_e = 0, m_n = 0;
  TqMessageBoxHandler m_previousHandler = nullptr;
};

TEST_F(BackgroundScene, TileColoursLieWhereTheReprojectionPutsThem) {
  m_scene->Render();
  ASSERT_EQ(m_server->Requests(), 1);
  EXPECT_TRUE(g_messages.empty()) << g_messages.front();
  EXPECT_LT(m_overlay->GetDrawingIndex(), 1);  // drawn before the grid
  const std::string path = m_server->Paths().back();
  // Bounds between brackets, the token escaped.
  EXPECT_EQ(path.rfind("/styles/v1/mapbox/streets-v12/static/[", 0), 0u) << path;
  EXPECT_NE(path.find("]/1024x1024@2x?access_token=SECRET%20t%26ken"), std::string::npos) << path;
  int probes = 0;
  const int matching = Matching(LastBounds(), &probes);
  EXPECT_GE(probes, 10);
  EXPECT_EQ(matching, probes);

  // Repainting the same view asks nothing; after EmptyBuffer a new window size fetches the picture anew.
  m_scene->Render();
  EXPECT_EQ(m_server->Requests(), 1);
  m_overlay->EmptyBuffer();
  m_scene->Chart().OnSize(m_scene->DC(), 0, tqmaptest::kWidth - 100, tqmaptest::kHeight - 50);
  m_scene->Chart().Draw(m_scene->DC());
  EXPECT_EQ(m_server->Requests(), 2);
}

TEST_F(BackgroundScene, RequestBoundsKeepTheirDecimalPointsUnderADecimalCommaLocale) {
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  m_scene->Render();
  ASSERT_EQ(m_server->Requests(), 1);
  const std::string bounds = LastBounds();
  EXPECT_TRUE(std::regex_match(bounds, std::regex("(-?[0-9]+\\.[0-9]{6},){3}-?[0-9]+\\.[0-9]{6}"))) << bounds;
}

TEST_F(BackgroundScene, FailedDownloadsLeaveNoBackgroundAndNothingCached) {
  const std::string tile = QuarterPng();
  const struct {
    LoopbackTileServer::Mode mode;
    bool trusted;         // the server's certificate is the client's trust anchor
    long totalMs;         // total time-out; the slow server answers after 3 s
    const char* says;     // part of the one message
    std::string picture;  // the picture mode's answer
  } cases[] = {
      {LoopbackTileServer::Mode::Picture, false, 20000, "identity could not be verified", tile},
      {LoopbackTileServer::Mode::Slow, true, 1000, "in time", tile},
      {LoopbackTileServer::Mode::Garbage, true, 20000, "could not be decoded", tile},
      {LoopbackTileServer::Mode::RedirectToPlain, true, 20000, "HTTP status 302", tile},
      {LoopbackTileServer::Mode::Oversized, true, 20000, "size limit", tile},
      {LoopbackTileServer::Mode::BadStatusLine, true, 20000, "not a valid HTTP answer", tile},
      // A few hundred bytes that would take seconds and a hundred megabytes a drawing to decode.
      {LoopbackTileServer::Mode::Picture, true, 20000, "declares 5000 x 5000 pixels",
       JpegDeclaring(5000, 5000)},
      {LoopbackTileServer::Mode::NotFound, true, 20000, "HTTP status 404", tile},
  };
  const TqInternetSettings trusting = TqGetInternetSettings();
  int requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    g_messages.clear();
    m_server->SetMode(c.mode);
    m_server->SetPicture(c.picture);
    TqInternetSettings settings = trusting;
    if (!c.trusted) settings.caFile.Empty();  // the system's anchors do not know the test's certificate
    settings.totalTimeoutMs = c.totalMs;
    TqSetInternetSettings(settings);
    m_overlay->Reset();
    for (int attempt = 0; attempt < 2; ++attempt) {
      m_scene->Render();
      m_server->WaitIdle();
      EXPECT_EQ(m_server->Requests(), ++requests);
      EXPECT_FALSE(AnyTileColour());
      // One message, the same drawing again says nothing twice; nothing was cached, so it asked again.
      ASSERT_EQ(g_messages.size(), 1u);
      EXPECT_NE(g_messages[0].find(c.says), std::string::npos) << g_messages[0];
      EXPECT_EQ(g_messages[0].find("SECRET"), std::string::npos) << g_messages[0];
    }
  }
  // The redirect was not followed to plain HTTP.
  for (const std::string& path : m_server->Paths()) EXPECT_EQ(path.find("tile.png"), std::string::npos);
  EXPECT_EQ(m_provider.GetCopyrightNotice(), CString(" \xA9 Mapbox (HTTP Error: 404) "));
  CString link;
  EXPECT_EQ(m_overlay->IsHotlinkPos(CPoint(tqmaptest::kWidth - 5, tqmaptest::kHeight - 5), link), 0);
}

TEST(TqBackgroundOverlay, GridSnappingAndGeoReferencing) {
  struct Probe : CTqBackgroundOverlay {
    using CTqBackgroundOverlay::GeoReferenceImage;
    using CTqBackgroundOverlay::m_requestLimits;
    using CTqBackgroundOverlay::NiceValue;
    using CTqBackgroundOverlay::SnapToGrid;
  } overlay;
  for (const auto& [in, out] : {std::pair{0.0, 0.0},
                                {0.0037, 0.003},
                                {0.5, 0.5},
                                {3.7, 3.7},
                                {25.0, 20.0},
                                {10.0, 10.0},
                                {3700.0, 3000.0}})
    EXPECT_DOUBLE_EQ(overlay.SnapToGrid(in), out) << in;

  overlay.m_requestLimits = CTqRectangle(-180, -85.051129, 180, 85.051129);
  CTqRectangle bounds(7.3, 54.2, 12.9, 89.0);  // steps: 3.48 for x (from the height), 0.56 -> 0.5 for y
  overlay.NiceValue(bounds);
  EXPECT_NEAR(bounds.x0, 6.96, 1e-9);
  EXPECT_NEAR(bounds.x1, 13.92, 1e-9);
  EXPECT_NEAR(bounds.y0, 54.0, 1e-9);
  EXPECT_DOUBLE_EQ(bounds.y1, 85.051129);  // never past the web map's limit
  CTqRectangle flat(7, 54, 7, 54);         // no extent: no division by a zero step
  overlay.NiceValue(flat);
  EXPECT_EQ(flat, CTqRectangle(7, 54, 7, 54));

  // A square of the larger side with the margin, centred on the converted bounds:
  // for wide bounds of their width, for tall ones of their height.
  overlay.SetReferenceProjection("UTM-32");
  CTqWorldImage image;
  for (const CTqRectangle& bounds : {CTqRectangle(5, 50, 15, 55), CTqRectangle(5, 50, 7, 55)}) {
    double x0, y0, x1, y1;
    ToMercator(bounds.x0, bounds.y0, x0, y0);
    ToMercator(bounds.x1, bounds.y1, x1, y1);
    const bool tall = y1 - y0 >= x1 - x0;
    for (const double margin : {0.0, 0.1}) {
      SCOPED_TRACE(testing::Message() << (tall ? "tall" : "wide") << ", margin " << margin);
      overlay.GeoReferenceImage(bounds, margin, image);
      CTqRectangle r;
      image.GetWorldCoords(r);
      const double side = (tall ? y1 - y0 : x1 - x0) * (1 + 2 * margin);
      EXPECT_NEAR(r.GetWidth(), side, 1e-3 * side);
      EXPECT_NEAR(r.GetHeight(), side, 1e-3 * side);
      EXPECT_NEAR((r.x0 + r.x1) / 2, (x0 + x1) / 2, 1.0);
      EXPECT_NEAR((r.y0 + r.y1) / 2, (y0 + y1) / 2, 1.0);
    }
  }
}

TEST(TqMapProviders, AddressesNoticesAndThemeRanges) {
  CTqMapBox box;
  box.SetAccessToken("tok/en");
  CString url;
  box.FormatURL("7.000000,54.000000,13.000000,58.000000", url);
  EXPECT_EQ(url, CString("https://api.mapbox.com/styles/v1/mapbox/streets-v12/static/"
                         "[7.000000,54.000000,13.000000,58.000000]/1024x1024@2x?access_token=tok%2Fen"));
  EXPECT_EQ(box.GetCopyrightNotice(), CString(" \xA9 Mapbox \xA9 OpenStreetMap contributors "));
  box.SetTheme(3);  // no such theme: no address at all
  box.FormatURL("7,54,13,58", url);
  EXPECT_TRUE(url.IsEmpty());
  EXPECT_TRUE(box.GetThemeName(3).IsEmpty());

  // Without a theme file the tiler has no themes; its default index 0 must not be read.
  CTqMapTiler tiler;
  EXPECT_EQ(tiler.GetThemeCount(), 0);
  tiler.FormatURL("7,54,13,58", url);
  EXPECT_TRUE(url.IsEmpty());
  CString token = "kept", format = "kept";
  tiler.Theme2Text(-1, token, format);
  EXPECT_EQ(token, CString("kept"));
  EXPECT_TRUE(tiler.GetThemeName(0).IsEmpty());
  EXPECT_EQ(TqEscapeUrlText("a b/../?key=x#"), CString("a%20b%2F..%2F%3Fkey%3Dx%23"));

  CTqBackgroundOverlay overlay;
  overlay.SetMapProvider(&box);
  EXPECT_EQ(overlay.GetOverlayTitle(), CString("Provider: \xA9 Mapbox"));
  overlay.SetMapProvider(nullptr);
  EXPECT_EQ(overlay.GetOverlayTitle(), CString("Provider: Not available"));
  double accuracy = 0, lo = 0, hi = 0;
  int subdivisions = 0, smin = 0, smax = 0;
  overlay.SetProperties(5.0, 0);
  overlay.GetPropertiesEx(accuracy, lo, hi, subdivisions, smin, smax);
  EXPECT_EQ(accuracy, 1.0);
  EXPECT_EQ(subdivisions, 1);
  EXPECT_EQ(lo, 0.0001);
  EXPECT_EQ(smax, 10);
}

}  // namespace
