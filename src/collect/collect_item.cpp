/*
 * Runs one line of the item list through to an ItemResult. The item comes either from the store or
 * from resolving its page. A review table is made from the template, and reviews are fed into it,
 * first from records earlier runs stored and then from the Tmall or Taobao paging. The table is
 * then rendered to text. The run context carries this call's step log only for the length of the
 * call, and a local guard clears it on every return. Only an item with no failed step gets text.
 */
#include "collect/collect_item.h"

#include <optional>
#include <vector>

#include "collect/collect_settings.h"
#include "collect/item_info.h"
#include "collect/review_pages.h"
#include "collect/review_table.h"
#include "collect/run_context.h"
#include "collect/step_log.h"
#include "collect/store_paging.h"
#include "store/review_store.h"
#include "text/regex_object.h"

namespace qm {

ItemResult collect_item(std::string_view line, const CollectSettings& settings, RunContext& run) {
    StepLog steps(run.trace);
    run.steps = &steps;
    // The step log lives on this frame, so run.steps must not outlive it; Detach resets it to null
    // on every return, the early ones included.
    struct Detach {
        RunContext& run;
        ~Detach() { run.steps = nullptr; }
    } detach{run};

    ItemInfo item;
    if (run.from_store) {
        // From the store the item comes from its stored info alone; no store, or no record for the
        // line, gives an unresolved result that carries only the ID taken from the line.
        std::optional<ItemInfo> stored = run.store ? stored_item_info(*run.store, line, run.regex.a) : std::nullopt;
        if (!stored) return {{}, {}, item_id_of_line(line, run.regex.a), false, {}};
        item = std::move(*stored);
    } else {
        bool refused = false;
        item = resolve_item(line, run.guarded_fetch(), run.regex.a, refused, run.rules().item, &steps);
        // A refused page is counted for the run's summary whether or not the item then resolved.
        if (refused) ++run.items_stopped_by_verification;
        if (!item.resolved()) return {{}, item.title, item.item_id, false, steps.failed_step()};
    }

    auto table = make_review_table(settings.template_text, std::move(item), run.regex.a, run.random);
    // regex.a served the item lookup above and is only now set to the match list; with replacement
    // off it keeps the pattern it had.
    if (settings.replace_enabled) run.regex.a.set_pattern(settings.match_list, true, true, true);
    run.regex.b.set_pattern("[\\s\\r\\n]", true, true, true);

    const AcceptReview accept = [&](const RawReview& review) {
        return accept_review(*table, review, settings, run.regex);
    };
    // Records that earlier runs stored: a list that gives none now is not a
    // list whose markers changed.
    bool earlier_records = false;
    const auto accept_all = [&](const std::vector<RawReview>& reviews) {
        // Any non-empty list sets the flag for good; what accept returns for each review is not
        // looked at here.
        earlier_records = earlier_records || !reviews.empty();
        for (const RawReview& review : reviews) accept(review);
    };
    ReviewListOutcome outcome;
    // With the store, the text is made from the records earlier runs stored
    // and then this run's new ones (a preview only looks, as before).
    std::optional<StorePaging> stored;
    if (run.from_store) {
        // When the store knows the item, the file an earlier run wrote for it becomes the table's
        // own file.
        if (const auto known = run.store->item(table->item.item_id)) table->own_file = std::filesystem::path(known->output_file);
        accept_all(stored_records_for_text(*run.store, table->item, settings.review_type));
    } else if (run.store && run.store->usable() && !settings.preview) {
        stored.emplace(*run.store, table->item, settings);
        table->own_file = stored->own_file();
        accept_all(stored->take_earlier_records());
        // && stops at a false take, so a review the store refuses never reaches the table.
        const AcceptReview take = [&](const RawReview& review) { return stored->take(review) && accept(review); };
        if (table->item.marketplace == Marketplace::Tmall)
            outcome = collect_tmall_reviews(table->item, settings, run, take, &stored->hooks());
        else
            outcome = collect_taobao_reviews(table->item, settings, run, take, &stored->hooks());
    } else if (table->item.marketplace == Marketplace::Tmall) {
        outcome = collect_tmall_reviews(table->item, settings, run, accept);
    } else {
        outcome = collect_taobao_reviews(table->item, settings, run, accept);
    }
    // Records from earlier runs still fill the file, so an empty list this run is not reported as
    // a failed step and the text is still rendered.
    if (earlier_records) outcome.failed_step.clear();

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
