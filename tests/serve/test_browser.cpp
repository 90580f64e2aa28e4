// The workbench in a real browser: headless Chromium opens the start page and a session, clicks the
// strongest reflection and sees the map change, stores with F1, takes the sign away with Shift+click,
// downloads the PostScript of PS, and leaves with the page's Esc button.
#include <gtest/gtest.h>  // for TEST, EXPECT_EQ
#include <unistd.h>                        // for usleep
#include <cstdlib>                         // for std::getenv
#include <filesystem>                      // for copy_file, exists
#include <fstream>                         // for std::ofstream
#include "e2e/test_interact_helpers.h"     // for Layout
#include "serve/devtools.h"                // for HeadlessBrowser
#include "serve/serve_helpers.h"           // for Served
#include "support/run.h"                   // for make_temp_dir, data_path, read_file

namespace {

// A sum over the map panel's pixels on the canvas (right of the left column, below the header band).
const char *const MAP_PIXEL_SUM = R"((() => {
  const d = document.getElementById('window').getContext('2d').getImageData(480, 80, 790, 930).data;
  let h = 0;
  for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) | 0;
  return h;
})())";

}  // namespace

TEST(Browser, ASessionInHeadlessChromium) {
  const std::string data = make_temp_dir("browser-data");
  std::filesystem::copy_file(data_path("p2_g64.in"), data + "/p2_g64.in");
  std::filesystem::copy_file(data_path("p2_g64.signs"), data + "/p2_g64.signs");
  Served served(data);
  ASSERT_NE(served.port(), 0);
  HeadlessBrowser browser(make_temp_dir("browser"));
  ASSERT_TRUE(browser.ok()) << "Chromium did not start (the package chromium of the test set)";

  // The start page lists the file; its link opens the session.
  browser.call("Page.navigate", "{\"url\":\"" + served.url() + "\"}");
  ASSERT_TRUE(browser.wait_true("document.querySelectorAll('#files a').length === 1"));
  EXPECT_EQ(browser.evaluate("document.querySelector('#files a').textContent"), "p2_g64.in");
  // Without the token: nothing.
  EXPECT_EQ(browser.evaluate("fetch('/').then(async (r) => r.status + ':' + await r.text())"), "403:");
  browser.evaluate("document.querySelector('#files a').click()");
  ASSERT_TRUE(browser.wait_true("!!document.getElementById('window') && document.getElementById('window').width === 1280 && "
                                "+(document.getElementById('window').dataset.frames || 0) > 0"))
      << browser.evaluate("document.body.innerText");
  // The canvas lies at the page's top left at the window's size.
  EXPECT_EQ(browser.evaluate("JSON.stringify(document.getElementById('window').getBoundingClientRect())"),
            R"({"x":0,"y":0,"width":1280,"height":1024,"top":0,"right":1280,"bottom":1024,"left":0})");

  // The strongest reflection, where the textbook cell puts it; window pixel (x, y) is page pixel (x, 1023 - y).
  Layout p2("p2_g64.in");
  int strongest = 0;
  for (int r = 0; r < p2.unique(); ++r)
    if (std::fabs(p2.record(r).F) > std::fabs(p2.record(strongest).F)) strongest = r;
  const auto [x, y] = p2.pixel(strongest);
  ASSERT_TRUE(browser.wait_true("document.getElementById('state').textContent.startsWith('Running')"));
  // Settled: the map drawn (an empty panel, all black, sums to 0), and two looks a little apart see the
  // same picture.
  std::string before = browser.evaluate(MAP_PIXEL_SUM);
  for (int i = 0; i < 200; ++i) {
    usleep(100000);
    const std::string again = browser.evaluate(MAP_PIXEL_SUM);
    if (again == before && before != "0") break;
    before = again;
  }
  ASSERT_NE(before, "0") << "no map in the panel";
  browser.click(x, 1023 - y);
  EXPECT_TRUE(browser.wait_true("String(" + std::string(MAP_PIXEL_SUM) + ") !== '" + before + "'"))
      << "the map did not change after a click at window pixel " << x << ", " << y;

  // F1 stores the combination: the keys file appears among the session's files.
  browser.key("F1", 112);
  EXPECT_TRUE(browser.wait_true("document.getElementById('outputs').textContent.includes('p2_g64.in.keys')"))
      << browser.evaluate("document.getElementById('outputs').textContent");

  // Shift+click is a middle click, which takes the sign away: the map is the first one again.
  const std::string signed_map = browser.evaluate(MAP_PIXEL_SUM);
  browser.click(x, 1023 - y, "left", 8);
  EXPECT_TRUE(browser.wait_true("String(" + std::string(MAP_PIXEL_SUM) + ") === '" + before + "'"))
      << "the map did not come back after a Shift+click (signed: " << signed_map << ", first: " << before << ")";

  // PS in the control bar, then the download of its PostScript.
  browser.click(370, 1023 - 5);
  ASSERT_TRUE(browser.wait_true("!!document.querySelector('#outputs a[download=\"tavelin.ps_1\"]')"))
      << browser.evaluate("document.getElementById('outputs').textContent");
  const std::string screenshot = browser.screenshot();
  EXPECT_EQ(screenshot.substr(1, 3), "PNG");
  if (const char *keep = std::getenv("TAVELIN_SCREENSHOT")) std::ofstream(keep, std::ios::binary) << screenshot;
  browser.evaluate("document.querySelector('#outputs a[download=\"tavelin.ps_1\"]').click()");
  const std::string file = browser.downloads() + "/tavelin.ps_1";
  for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i) usleep(50000);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(read_file(file).rfind("%!PS-Adobe", 0), 0u);

  // The page's Esc button (the browser may keep the key itself) leaves the program, and the page says so.
  browser.evaluate("document.getElementById('key-Esc').click()");
  EXPECT_TRUE(browser.wait_true("document.getElementById('state').textContent.startsWith('The program has ended')"))
      << browser.evaluate("document.getElementById('panel').innerText");
}
