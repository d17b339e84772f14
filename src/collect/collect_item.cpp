#include "collect/collect_item.h"

#include "collect/collect_settings.h"
#include "collect/item_info.h"
#include "collect/review_pages.h"
#include "collect/review_table.h"
#include "collect/run_context.h"
#include "collect/step_log.h"
#include "text/regex_object.h"

namespace qm {

ItemResult collect_item(std::string_view line, const CollectSettings& settings, RunContext& run) {
    StepLog steps(run.trace);
    run.steps = &steps;
    struct Detach {
        RunContext& run;
        ~Detach() { run.steps = nullptr; }
    } detach{run};

    bool refused = false;
    ItemInfo item = resolve_item(line, run.guarded_fetch(), run.regex.a, refused, run.rules().item, &steps);
    if (refused) ++run.items_stopped_by_verification;
    if (!item.resolved()) return {{}, item.title, item.item_id, false, steps.failed_step()};

    auto table = make_review_table(settings.template_text, std::move(item), run.regex.a);
    if (settings.replace_enabled) run.regex.a.set_pattern(settings.match_list, true, true, true);
    run.regex.b.set_pattern("[\\s\\r\\n]", true, true, true);

    const AcceptReview accept = [&](const RawReview& review) {
        return accept_review(*table, review, settings, run.regex);
    };
    const ReviewListOutcome outcome = table->item.marketplace == Marketplace::Tmall
                                          ? collect_tmall_reviews(table->item, settings, run, accept)
                                          : collect_taobao_reviews(table->item, settings, run, accept);

    ItemResult result;
    result.title = table->item.title;
    result.item_id = table->item.item_id;
    result.resolved = true;
    result.failed_step = outcome.failed_step;
    // A list none of whose records held a review gives no file: what it
    // would hold are empty reviews.
    if (result.failed_step.empty())
        result.text = render_item_text(*table, settings.content_shuffle, run.seed_random_from_clock);
    return result;
}

}  // namespace qm
