/*
 * Records each box, shows it to the optional hook, then answers with the next queued answer, or
 * with yes or ok once the queue is empty.
 */
#include "support/recording_message_boxes.h"

namespace qm {

MessageAnswer RecordingMessageBoxes::show_message(std::string_view text, std::string_view title,
                                                  MessageIcon icon, MessageButtons buttons) {
    messages_.push_back({std::string(text), std::string(title), icon, buttons});
    if (on_show_) {
        // Copied so that boxes the hook shows, which grow messages_, cannot move the entry the
        // hook is reading.
        RecordedMessage shown = messages_.back();  // the hook may show further boxes
        on_show_(shown);
    }
    if (!answers_.empty()) {
        MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    bool yes_no = buttons == MessageButtons::yes_no || buttons == MessageButtons::yes_no_cancel;
    return yes_no ? MessageAnswer::yes : MessageAnswer::ok;
}

}  // namespace qm
