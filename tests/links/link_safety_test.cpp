// What a member of a channel can make the program open: only web addresses,
// and only a few of them at a time.
#include <string>
#include <thread>

#include "link_fixture.h"
#include "links/link_check.h"
#include "links/link_download.h"
#include "links/link_open_limiter.h"
#include "links/link_processing.h"
#include "support/net_test_support.h"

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

// The limiter on its own, its clock driven by the test: at most three links
// in any ten seconds, the same link not again within a minute.
TEST(LinkOpenLimiter, ArrivalsAndOutcomes) {
    unsigned long long now = 0;
    LinkOpenLimiter limiter([&now] { return now; });
    const struct {
        unsigned long long at;
        const wchar_t* link;
        bool opened;
    } arrivals[] = {
        {0, L"https://a/1.png", true},
        {100, L"https://a/2.png", true},
        {100, L"https://a/2.png", false},   // the same link at once
        {200, L"https://a/3.png", true},
        {300, L"https://a/4.png", false},   // a fourth within ten seconds
        {9999, L"https://a/5.png", false},
        {10000, L"https://a/5.png", true},  // the first one's ten seconds are over
        {10050, L"https://a/6.png", false},
        {10100, L"https://a/1.png", false}, // room again, but opened within the minute
        {10100, L"https://a/6.png", true},
        {20200, L"https://a/7.png", true},
        {20200, L"https://a/8.png", true},
        {20200, L"https://a/9.png", true},
        {20200, L"https://a/10.png", false},
        {59999, L"https://a/1.png", false},  // the rate would allow it, not the minute since it opened
        {60000, L"https://a/1.png", true},
        {60050, L"https://a/2.png", false},
        {60100, L"https://a/2.png", true},
        {70100, L"https://a/6.png", true},
    };
    for (const auto& arrival : arrivals) {
        now = arrival.at;
        EXPECT_EQ(limiter.admit(arrival.link), arrival.opened) << arrival.at << " " << arrival.link;
    }
}

// A burst of link lines from the receive thread opens three links on the
// interface thread; the rest are counted and reported once, after the burst.
TEST_F(LinkTest, ABurstOfLinksOpensAFewAndSaysSoOnce) {
    const unsigned counted = client.stats_urls;
    const NoticeRecorder notices(client.status_bar);
    const std::wstring burst_notice = L"Too many links at once: 37 links not opened";
    std::thread receive([this] {
        for (int n = 0; n < 40; ++n) {
            std::wstring line = L"look https://example.org/pictures/cat" + std::to_wstring(n % 20) + L".png";
            process_link(client, 0, line);
        }
    });
    receive.join();
    ASSERT_TRUE(wait_until([] { return opened_count() == 3; }));
    EXPECT_EQ(client.stats_urls, counted + 40);
    // Earlier tests' downloads may still report meanwhile: the notice is waited for.
    ASSERT_TRUE(wait_until([&] { return status(1) == burst_notice; }, 5000));
    EXPECT_EQ(status(0), L"Open Link");
    // Nothing more to say, and nothing more opened, until links come again.
    wait_until([] { return false; }, 2 * refused_links_report_delay_ms + 200);
    EXPECT_EQ(notices.count(burst_notice), 1u);
    EXPECT_EQ(opened_count(), 3u);
    for (const Opened& o : opened) EXPECT_EQ(o.thread, GetCurrentThreadId());

    // Ten seconds later three more open; a link opened a moment ago does not.
    fake_now += link_burst_window_ms;
    for (const wchar_t* link : {L"https://example.org/pictures/cat0.png", L"https://example.org/pictures/cat20.png",
                                L"https://example.org/pictures/cat21.png", L"https://example.org/pictures/cat22.png",
                                L"https://example.org/pictures/cat23.png"}) {
        std::wstring line = link;
        process_link(client, 0, line);
    }
    ASSERT_TRUE(wait_until([] { return opened_count() == 6; }));
    EXPECT_EQ(opened[3].link, L"https://example.org/pictures/cat20.png");
    EXPECT_TRUE(wait_until([&] { return status(1) == L"Too many links at once: 2 links not opened"; }, 5000));
}
