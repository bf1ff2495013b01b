// The program's file chooser. It lists a folder by the file system's own names, which are bytes: a name that
// is not UTF-8 is listed too, shown with a replacement character where its bytes are not text, and chosen
// as itself. A filter entry shows its description once ("Bitmap Files (*.bmp)"), with its patterns only
// when the description does not hold them.
#pragma once

#include "corvane/ui/modal_runner.h"

#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace corvane::ui {

class FileChooser : public QDialog {
public:
    // Opens on the request's initial path (its folder, and its name in the name field) and filter.
    FileChooser(QWidget* parent, const FileRequest& request);

    // After acceptance: the path chosen, as the file system's bytes, and the filter in use (1-based).
    QByteArray ChosenPath() const { return m_chosen; }
    int FilterIndex() const;

protected:
    // Return on an entry opens a folder or chooses a file, as a double click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Filter {
        QString shown;
        QStringList patterns;
    };

    void ShowFolder(const QByteArray& folder);
    void Relist();
    void OnCurrentEntry(QListWidgetItem* item);
    void OnActivated(QListWidgetItem* item);
    void OnFolderTyped();
    void TryAccept();
    // The bytes of the path the name field names: a listed entry's own bytes when the field shows its name.
    QByteArray TypedPath() const;
    bool Matches(const QString& name) const;

    const bool m_open;
    std::vector<Filter> m_filters;
    QStringList m_typedPatterns; // patterns typed into the name field, in place of the filter's
    QByteArray m_folder;
    QByteArray m_chosen;
    QLineEdit* m_folderEdit;
    QListWidget* m_entries;
    QLineEdit* m_nameEdit;
    QComboBox* m_types;
};

} // namespace corvane::ui
