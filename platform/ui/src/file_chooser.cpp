/*
 * Builds a dialog that lists one folder, lets the user walk through folders and ends with one path
 * held as raw bytes. The folder in m_folder is the state the rest turns on: ShowFolder sets it and
 * Relist reads it from disk again, filtered by Matches. An activated file and the default button
 * meet in TryAccept, which turns the name field into a path through TypedPath and then filters,
 * changes folder, warns or accepts. Paths stay QByteArray and are decoded for display, because
 * encoding the shown text again may not give the same bytes.
 */
#include "file_chooser.h"

#include "corvane/base/files.h"
#include "corvane/ui/help.h"
#include "corvane/ui/window_constants.h"
#include "qt_bridge.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace corvane::ui {

namespace {

constexpr int kNameRole = Qt::UserRole;       // the entry's own bytes
constexpr int kFolderRole = Qt::UserRole + 1; // whether the entry is a folder

// stat follows symbolic links, so a link to a folder counts as a folder; a path that is missing or
// cannot be reached is simply not one.
bool isFolder(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0;
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Cuts at the last slash, so "/a/b" gives "/a". "/a", "/" and a name with no slash all give the
// root, which makes the root its own parent and lets the Up button stop there.
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||": each description with its patterns.
QList<QStringList> filterPairs(const std::string& filter) {
    const QStringList parts = toQt(filter).split(QLatin1Char('|'));
    QList<QStringList> pairs;
    // The example splits into six parts, the last two empty: i = 0 and i = 2 each give a pair, and
    // i = 4 stops at the empty description. A description with no pattern part after it is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2)
        pairs.append({parts[i], parts[i + 1]});
    return pairs;
}

} // namespace

FileChooser::FileChooser(QWidget* parent, const FileRequest& request)
    : QDialog(parent), m_open(request.open), m_folderEdit(new QLineEdit(this)),
      m_entries(new QListWidget(this)), m_nameEdit(new QLineEdit(this)), m_types(new QComboBox(this)) {
    setWindowTitle(toQt(request.title));
    for (const QStringList& pair : filterPairs(request.filter)) {
        const QString patterns = QString(pair[1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that names its patterns already is shown as it is.
        const QString shown = pair[0].contains(patterns)
                                  ? pair[0]
                                  : pair[0] + QStringLiteral(" (") + patterns + QLatin1Char(')');
        // m_filters and m_types grow together, so a row of the combo box is also an index into
        // m_filters; Matches relies on it.
        m_filters.push_back({shown, pair[1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
        m_types->addItem(shown);
    }
    // The request counts filters from 1: 2 picks row 1, and 0 or a number past the end is brought
    // to the first or last row. With no filters the box stays empty and its index stays -1.
    m_types->setCurrentIndex(std::clamp(request.filterIndex - 1, 0, std::max(0, m_types->count() - 1)));

    m_folderEdit->setObjectName(QStringLiteral("lookIn"));
    m_entries->setObjectName(QStringLiteral("entries"));
    m_nameEdit->setObjectName(QStringLiteral("fileName"));
    m_types->setObjectName(QStringLiteral("fileType"));
    auto* up = new QToolButton(this);
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setToolTip(QStringLiteral("Up One Level"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(m_open ? QStringLiteral("&Open") : QStringLiteral("&Save"),
                                             QDialogButtonBox::AcceptRole);
    accept->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Help appears for a nonzero id alone. The handler runs after the constructor has returned, so
    // it holds a copy of the id and not the request reference.
    if (const UINT helpId = request.helpId) {
        buttons->addButton(QDialogButtonBox::Help);
        connect(buttons, &QDialogButtonBox::helpRequested, this,
                [helpId] { RecordHelpRequest(HELP_CONTEXT, helpId); });
    }
    // A button says what it does by its text alone, whatever pictures the desktop's style offers.
    for (QAbstractButton* button : buttons->buttons())
        button->setIcon(QIcon());
    const auto labelFor = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(labelFor(QStringLiteral("Look &in:"), m_folderEdit), 0, 0);
    grid->addWidget(m_folderEdit, 0, 1);
    grid->addWidget(up, 0, 2);
    grid->addWidget(m_entries, 1, 0, 1, 3);
    grid->addWidget(labelFor(QStringLiteral("File &name:"), m_nameEdit), 2, 0);
    grid->addWidget(m_nameEdit, 2, 1, 1, 2);
    grid->addWidget(labelFor(QStringLiteral("Files of &type:"), m_types), 3, 0);
    grid->addWidget(m_types, 3, 1, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 3);
    resize(560, 380);

    connect(buttons, &QDialogButtonBox::accepted, this, &FileChooser::TryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QToolButton::clicked, this, [this] { ShowFolder(parentOf(m_folder)); });
    connect(m_folderEdit, &QLineEdit::returnPressed, this, &FileChooser::OnFolderTyped);
    connect(m_entries, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { OnCurrentEntry(item); });
    connect(m_entries, &QListWidget::itemDoubleClicked, this, &FileChooser::OnActivated);
    // Connected after the types were filled in, so nothing is listed while m_folder is still
    // empty. Picking another type ends patterns typed by hand; until then they stay in force from
    // folder to folder.
    connect(m_types, &QComboBox::currentIndexChanged, this, [this] {
        m_typedPatterns.clear();
        Relist();
    });
    m_entries->installEventFilter(this);

    // The request's path: a folder to open on, or a file whose folder is shown and whose name is proposed.
    const QByteArray initial = QByteArray::fromStdString(corvane::fileSystemPath(request.initialPath));
    QByteArray folder = QFile::encodeName(QDir::currentPath());
    if (!initial.isEmpty() && isFolder(initial))
        folder = initial;
    else if (!initial.isEmpty()) {
        // "/pics/a.bmp" opens "/pics" and proposes "a.bmp". If that folder does not exist the
        // current directory stays, yet the name is still proposed; a bare name has slash -1, so
        // mid(0) takes all of it.
        const qsizetype slash = initial.lastIndexOf('/');
        if (slash >= 0 && isFolder(slash == 0 ? QByteArray("/") : initial.left(slash)))
            folder = slash == 0 ? QByteArray("/") : initial.left(slash);
        m_nameEdit->setText(QFile::decodeName(initial.mid(slash + 1)));
    }
    ShowFolder(folder);
    m_nameEdit->setFocus();
}

int FileChooser::FilterIndex() const {
    return m_types->currentIndex() + 1;
}

bool FileChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_entries && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QListWidgetItem* item = m_entries->currentItem())
                OnActivated(item);
            // Taken even with no current entry, since a Return left to the dialog would press its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FileChooser::ShowFolder(const QByteArray& folder) {
    m_folder = folder;
    m_folderEdit->setText(QFile::decodeName(folder));
    Relist();
}

// Typed patterns take the place of the chosen type's; with neither, every name passes. A name
// needs to fit just one pattern.
bool FileChooser::Matches(const QString& name) const {
    const int type = m_types->currentIndex();
    const QStringList& patterns = !m_typedPatterns.isEmpty() ? m_typedPatterns
                                  : type >= 0                ? m_filters[size_t(type)].patterns
                                                             : QStringList();
    if (patterns.isEmpty())
        return true;
    for (QString pattern : patterns) {
        // As on the desktop the suite comes from, "*.*" takes names without a dot too.
        if (pattern.trimmed() == QLatin1String("*.*"))
            return true;
        // The expression is anchored at both ends, so "*.bmp" takes "A.BMP" but not "a.bmp.txt".
        // Trimming allows a blank after the semicolon, as in "*.bmp; *.dib".
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                                          QRegularExpression::CaseInsensitiveOption);
        if (wildcard.match(name).hasMatch())
            return true;
    }
    return false;
}

// Folders first, then the files the filter takes, each sorted by its name; hidden names stay out.
void FileChooser::Relist() {
    m_entries->clear();
    struct Entry {
        QByteArray name;
        QString shown;
        bool folder;
    };
    std::vector<Entry> entries;
    if (DIR* listing = ::opendir(m_folder.constData())) {
        while (const dirent* found = ::readdir(listing)) {
            // readdir may reuse its buffer at the next call, so the name is copied here.
            const QByteArray name(found->d_name);
            if (name.startsWith('.'))
                continue;
            const QString shown = QFile::decodeName(name);
            const bool folder = isFolder(joined(m_folder, name));
            if (folder || Matches(shown))
                entries.push_back({name, shown, folder});
        }
        ::closedir(listing);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return QString::localeAwareCompare(a.shown, b.shown) < 0;
    });
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const Entry& entry : entries) {
        auto* item = new QListWidgetItem(entry.folder ? folderIcon : fileIcon, entry.shown, m_entries);
        // The bytes go with the item so that OnActivated and TypedPath can rebuild the path
        // without encoding the shown text.
        item->setData(kNameRole, entry.name);
        item->setData(kFolderRole, entry.folder);
    }
}

// A file the user moves to is proposed in the name field.
void FileChooser::OnCurrentEntry(QListWidgetItem* item) {
    if (item && !item->data(kFolderRole).toBool())
        m_nameEdit->setText(item->text());
}

void FileChooser::OnActivated(QListWidgetItem* item) {
    if (!item)
        return;
    if (item->data(kFolderRole).toBool()) {
        // Relist deletes the item during this call, so it must not be used afterwards; the path is
        // built from it before.
        ShowFolder(joined(m_folder, item->data(kNameRole).toByteArray()));
        return;
    }
    m_nameEdit->setText(item->text());
    TryAccept();
}

// cleanPath turns "/a/b/../c/" into "/a/c" before the test. Text that names no folder is replaced
// by the folder still shown.
void FileChooser::OnFolderTyped() {
    const QByteArray typed = QFile::encodeName(QDir::cleanPath(m_folderEdit->text()));
    if (isFolder(typed))
        ShowFolder(typed);
    else
        m_folderEdit->setText(QFile::decodeName(m_folder));
}

// Tries the meanings in order: a listed name, an absolute path, the home folder, the parent, and
// last a name inside the current folder. In "~/a.bmp" the "~" is dropped and the rest appended to
// the home path.
QByteArray FileChooser::TypedPath() const {
    const QString text = m_nameEdit->text();
    // The name of a listed entry stands for that entry's own bytes, which its shown name may not give back.
    for (int row = 0; row < m_entries->count(); ++row)
        if (const QListWidgetItem* item = m_entries->item(row); item->text() == text)
            return joined(m_folder, item->data(kNameRole).toByteArray());
    if (text.startsWith(QLatin1Char('/')))
        return QFile::encodeName(QDir::cleanPath(text));
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return QFile::encodeName(QDir::cleanPath(QDir::homePath() + text.mid(1)));
    if (text == QLatin1String(".."))
        return parentOf(m_folder);
    // Beside the folder's own bytes, which its shown name may not give back either.
    return joined(m_folder, QFile::encodeName(text));
}

void FileChooser::TryAccept() {
    const QString text = m_nameEdit->text();
    if (text.isEmpty())
        return;
    // Wildcards list the names they take.
    if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {
        m_typedPatterns = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        Relist();
        return;
    }
    const QByteArray path = TypedPath();
    // A folder is entered, not chosen, so typing ".." goes up one level. The field is cleared
    // because its text named the folder and not a file in it.
    if (isFolder(path)) {
        m_nameEdit->clear();
        ShowFolder(path);
        return;
    }
    // Opening needs the path itself to exist, saving just the folder that is to hold it:
    // "/tmp/new.bmp" is accepted when "/tmp" is a folder.
    const bool there = m_open ? exists(path) : isFolder(parentOf(path));
    if (!there) {
        QMessageBox::warning(
            this, windowTitle(),
            text + (m_open ? QStringLiteral("\nFile not found.\nCheck the file name and try again.")
                           : QStringLiteral("\nFolder not found.\nCheck the path and try again.")));
        m_nameEdit->selectAll();
        return;
    }
    m_chosen = path;
    accept();
}

} // namespace corvane::ui
