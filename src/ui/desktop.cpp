/*
 * Implements Desktop with Qt's own file dialogs and QDesktopServices; each chooser runs a modal
 * dialog and gives an empty result when cancelled.
 */
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace qm {

QString QtDesktop::choose_file(QWidget* parent, const QString& preset, const QString& filter,
                               const QString& default_suffix) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(default_suffix);
    const QFileInfo current(preset);
    // A preset puts the dialog in its folder when that folder exists, and preselects its file
    // name; a preset in a missing folder still preselects the name in the dialog's default folder.
    if (!preset.isEmpty()) {
        if (current.dir().exists()) dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    // An accepted dialog with nothing selected also counts as cancelled; otherwise only the first
    // chosen file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtDesktop::choose_save_file(QWidget* parent, const QString& title, const QString& preset,
                                    const QString& filter) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The harvest empties the file: the dialog asks before an existing one is chosen.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    const QFileInfo current(preset);
    if (!preset.isEmpty()) {
        if (current.dir().exists()) dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QStringList QtDesktop::choose_files(QWidget* parent, const QString& title, const QString& filter) {
    QFileDialog dialog(parent, title);
    // ExistingFiles lets several files be picked, and each of them must already exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString QtDesktop::choose_folder(const QString& title, const QString& start) {
    // ShowDirsOnly hides files, and the static helper returns an empty string on cancel.
    return QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
}

void QtDesktop::open_link(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

}  // namespace qm
