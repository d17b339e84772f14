/*
 * A qm::Desktop whose choosers never open a dialog: each one records the title, preset, start
 * folder or filter it was given and returns the answer a test stored beforehand, while open_link
 * only adds the address to opened_links.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "ui/desktop.h"

// Choosers answered from what the test sets, and links only noted.
class FakeDesktop : public qm::Desktop {
public:
    QString file_answer, folder_answer;
    QStringList files_answer;
    QStringList opened_links;
    QString last_preset, last_title, last_start, last_filter;

    // Only the preset is noted here; choose_save_file returns the same file_answer, so one field
    // answers both file choosers.
    QString choose_file(QWidget*, const QString& preset, const QString&, const QString&) override {
        last_preset = preset;
        return file_answer;
    }
    QString choose_save_file(QWidget*, const QString& title, const QString& preset, const QString& filter) override {
        last_title = title;
        last_preset = preset;
        last_filter = filter;
        return file_answer;
    }
    QStringList choose_files(QWidget*, const QString& title, const QString&) override {
        last_title = title;
        return files_answer;
    }
    QString choose_folder(const QString& title, const QString& start) override {
        last_title = title;
        last_start = start;
        return folder_answer;
    }
    void open_link(const QString& address) override { opened_links << address; }
};
