/*
 * Builds a keyword harvest over a screenless window, recording message boxes and web access routed
 * through the simulated marketplace's proxy, and gives tests helpers that convert between UTF-8
 * and GBK to drive and inspect it. The constructor starts the simulator, points the web access at
 * it, makes a fresh folder named after the running test and sets the window's initial values and
 * output path. The destructor clears the pending-events hook, stops the simulator and deletes the
 * folder. Each pause is logged with the simulator's request count at that moment, and an optional
 * callback lets a test act during it.
 */
#pragma once

// A keyword window without a screen, wired to the simulated marketplace, for
// the tests of the keyword harvest.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "harvest/keyword_harvest.h"
#include "market_sim.h"
#include "settings/keyword_window_settings.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "window/control_store.h"
#include "window/pending_events.h"
#include "web/web_access.h"
#include "support/test_temp_path.h"

namespace qm::test {

// Notes every title the window is given: the harvest's progress.
class TitleRecordingWindow : public ControlStore {
public:
    void set_text(std::string_view control, std::string_view value) override {
        ControlStore::set_text(control, value);
        // Only the window's own caption is kept, converted from GBK so tests compare UTF-8 text.
        if (control == keyword_controls::window()) titles.push_back(gbk_to_utf8(value));
    }
    std::vector<std::string> titles;
};

class KeywordHarness {
public:
    // The pause before each page is only noted, with its length.
    explicit KeywordHarness(sim::Fixture fixture, int request_interval_ms = 0)
        : sim_(std::move(fixture)),
          harvest_(HarvestEnvironment{window_, messages_, web_, request_interval_ms, [this](int ms) {
                                          // Storing the request count lets a test check order,
                                          // e.g. that the third pause came after exactly two
                                          // requests.
                                          pauses_.push_back({ms, sim_.request_count()});
                                          // Lets a test type a new word or press the button while
                                          // the harvest waits.
                                          if (on_pause) on_pause();
                                      }}) {
        EXPECT_TRUE(sim_.start());
        web_.set_default_proxy(sim_.proxy());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Removing first clears anything an earlier run of the same test left behind.
        dir_ = test::test_temp_path(std::string("qm_harvest_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);

        apply_keyword_window_initial_values(window_);
        window_.set_text(keyword_controls::output_path(), path());
        // Drops the captions set while applying initial values, so titles holds only the harvest's
        // own progress.
        window_.titles.clear();
    }
    ~KeywordHarness() {
        set_pending_events_hook({});
        sim_.stop();
        std::filesystem::remove_all(dir_);
    }

    static std::string gbk(const std::filesystem::path& p) {
        const auto u8 = p.u8string();
        // u8string yields char8_t, so the bytes are copied into a std::string before conversion.
        return utf8_to_gbk(std::string(u8.begin(), u8.end()));
    }
    // The output file's path (GBK), in the test's own folder.
    std::string path() const { return gbk(dir_ / "关键词商品ID.txt"); }
    std::optional<std::string> file() const { return read_bytes(to_fs_path(path())); }

    void set(const std::string& control, const std::string& utf8) { window_.set_text(control, utf8_to_gbk(utf8)); }
    std::string text(const std::string& control) { return gbk_to_utf8(window_.text(control)); }
    void click() { harvest_.click_harvest(); }

    // The targets of the search requests, in order.
    std::vector<std::string> searches() const {
        std::vector<std::string> hits;
        for (const auto& r : sim_.log())
            if (r.target.find("s.taobao.com/search") != std::string::npos) hits.push_back(r.target);
        return hits;
    }
    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages_.messages()) texts.push_back(gbk_to_utf8(m.text));
        return texts;
    }

    struct Pause {
        int ms;
        size_t requests_before;  // requests the simulator had seen when it began
    };

    sim::MarketSim& sim() { return sim_; }
    TitleRecordingWindow& window() { return window_; }
    RecordingMessageBoxes& messages() { return messages_; }
    KeywordHarvest& harvest() { return harvest_; }
    WebAccess& web() { return web_; }
    const std::vector<Pause>& pauses() const { return pauses_; }
    const std::filesystem::path& dir() const { return dir_; }
    std::function<void()> on_pause;

private:
    sim::MarketSim sim_;
    WebAccess web_;
    TitleRecordingWindow window_;
    RecordingMessageBoxes messages_;
    std::vector<Pause> pauses_;
    // Declared after the window, message boxes, web access, pauses and simulator, so everything it
    // is handed and its pause lambda uses is already constructed.
    KeywordHarvest harvest_;
    std::filesystem::path dir_;
};

// `count` item IDs from `first` upwards, as search tokens.
inline std::vector<std::string> ids(long long first, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(first + i));
    return out;
}

// The file a harvest of these IDs writes.
inline std::string id_lines(const std::vector<std::string>& item_ids) {
    std::string out;
    // Every ID, the last included, ends with CRLF: ids(7, 2) gives "7\r\n8\r\n".
    for (const std::string& id : item_ids) out += id + "\r\n";
    return out;
}

inline sim::Search search(std::string keyword, std::vector<std::string> tokens, std::string sort = {}) {
    sim::Search s;
    s.keyword = std::move(keyword);
    s.sort = std::move(sort);
    s.item_ids = std::move(tokens);
    return s;
}

}  // namespace qm::test
