// What a member of a channel can make the program open: only web addresses.
#include <string>

#include "link_fixture.h"
#include "links/link_check.h"
#include "links/link_download.h"
#include "links/link_processing.h"
#include "net_connect/net_test_support.h"

using namespace link_test;
using net_test::wait_until;

// Every way to the shell and the downloader is tried with each link: the
// check itself, a message line, the shell opener and a download.
TEST_F(LinkTest, OnlyWebAddressesReachTheShellOrTheDownloader) {
    const std::wstring label(63, L'a');
    const std::wstring longest_host = label + L"." + label + L"." + label + L"." + std::wstring(61, L'b');
    static_assert(host_name_limit == 253, "the hosts below are made for this limit");
    const std::wstring long_path = L"https://site/" + std::wstring(web_link_limit, L'p') + L".png";
    const struct {
        std::wstring link;
        bool good;
    } cases[] = {
        // Relative and UNC paths (Windows resolves them and runs what is there), other schemes.
        {L"https\\..\\..\\..\\..\\..\\..\\windows\\system32\\notepad.exe", false},
        {L"https..\\..\\windows\\system32\\calc.exe", false},
        {L"\\\\host\\share\\https.png", false},
        {L"//host/share/https.png", false},
        {L"file:///C:/Windows/https.png", false},
        {L"javascript:alert('https://x.png')", false},
        {L"shell:startup\\https.png", false},
        {L"ms-settings:https.png", false},
        // A scheme without its slashes, or with backslashes.
        {L"https:notepad.exe", false},
        {L"https:/site/x.png", false},
        {L"https:\\\\site\\x.png", false},
        {L"https:///x.png", false},
        {L"https://site\\..\\x.png", false},
        {L"https://site/a\\..\\x.png", false},
        // Control characters; a quote would end the argument the shell gives the browser.
        {L"https://site/a\tb.png", false},
        {L"https://site/a\x7f.png", false},
        {L"https://si\x01te/a.png", false},
        {L"https://site/a.png\"--gpu-launcher=calc", false},
        // A user name, escapes, hosts and ports out of bounds.
        {L"https://user@site/a.png", false},
        {L"https://user:pass@site/a.png", false},
        {L"https://site:443@evil/a.png", false},
        {L"https://si%00te/a.png", false},
        {L"https://site%2F..%2F/a.png", false},
        {L"https://" + longest_host + L"b/a.png", false},
        {L"https://" + label + L"a.com/a.png", false},
        {L"https://a..b/a.png", false},
        {L"https://site:0/a.png", false},
        {L"https://site:65536/a.png", false},
        {L"https://site:/a.png", false},
        {L"https://[::1/a.png", false},
        {L"https://[fe80::1%25eth0]/a.png", false},
        {L"httpsx://site/a.png", false},
        {L"https://sit\u00e9/a.png", false},
        {L"https://site/a\u00a0b.png", false},
        {long_path, false},
        {L"https://example.org/pictures/cat.png", true},
        {L"Https://Example.ORG/cat.png?size=large#top", true},
        {L"https://127.0.0.1:8443/a.png", true},
        {L"https://[2001:db8::1]:8443/a.png", true},
        {L"https://my-host.example./a.png", true},
        {L"https://" + longest_host + L"/a.png", true},
        {L"https://site/caf\u00e9.png", true},
        {L"http://site/a.png", true},  // opened as https, which is what only-secure links want
    };
    const std::wstring folder = client.app_folder;
    for (const auto& c : cases) {
        EXPECT_EQ(is_web_link(c.link), c.good) << c.link;
        std::wstring line = L"look x.png " + c.link;
        const LinkDecision decision = decide_link(client, line);
        EXPECT_EQ(decision.action, c.good ? LinkDecision::open : LinkDecision::none) << c.link;

        const size_t before = opened_count();
        open_link(c.link, SW_SHOWNORMAL);
        EXPECT_EQ(opened_count(), before + (c.good ? 1 : 0)) << c.link;
        if (!c.good) {
            EXPECT_EQ(download_link(folder, c.link).kind, DownloadResult::not_attempted) << c.link;
        }
    }
    EXPECT_FALSE(is_web_link(L"http://site/a.png", false));
    // Refused links are text: nothing counted, nothing opened, nothing queued.
    const unsigned counted = client.stats_urls;
    std::wstring line = L"look x.png https\\..\\..\\..\\windows\\system32\\notepad.exe";
    process_link(client, 0, line);
    pump_messages();
    EXPECT_EQ(client.stats_urls, counted);
    EXPECT_EQ(opened_count(), 8u);  // the good links of the table only
}
