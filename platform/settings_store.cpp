#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

struct Value {
    QString name;
    QString text;
};

struct Key {
    QString path;
    std::vector<Value> values;
};

// Values may hold anything a user types, so line breaks and backslashes are escaped;
// names also escape '=' since it ends the name.
QString escape(const QString& in, bool isName) {
    QString out;
    out.reserve(in.size());
    for (QChar c : in) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (isName && c == u'=')
            out += u"\\e";
        else if (isName && c == u'[' && out.isEmpty())
            out += u"\\b";
        else
            out += c;
    }
    return out;
}

QString unescape(QStringView in) {
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c != u'\\' || i + 1 == in.size()) {
            out += c;
            continue;
        }
        QChar n = in[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'e')
            out += u'=';
        else if (n == u'b')
            out += u'[';
        else
            out += n;
    }
    return out;
}

// Finds the first unescaped '=' of a line: the end of the value name.
qsizetype nameEnd(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == u'=')
            return i;
    }
    return -1;
}

std::vector<Key> load(const QString& filePath) {
    std::vector<Key> keys;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    // A settings file is a few hundred bytes; anything huge is not ours and is read only in part.
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    const QString text = QString::fromUtf8(bytes);
    Key* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            keys.push_back(Key{line.mid(1, line.size() - 2).toString(), {}});
            current = &keys.back();
            continue;
        }
        const qsizetype eq = nameEnd(line);
        if (current == nullptr || eq <= 0)
            continue;
        const QString name = unescape(line.left(eq));
        const QString value = unescape(line.mid(eq + 1));
        auto it = std::find_if(current->values.begin(), current->values.end(), [&](const Value& v) {
            return v.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != current->values.end())
            it->text = value;
        else
            current->values.push_back(Value{name, value});
    }
    return keys;
}

bool save(const QString& filePath, const std::vector<Key>& keys) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QString text;
    for (const Key& key : keys) {
        text += QStringLiteral("[") + key.path + QStringLiteral("]\n");
        for (const Value& v : key.values)
            text += escape(v.name, true) + u'=' + escape(v.text, false) + u'\n';
        text += u'\n';
    }
    // Written whole to a temporary file and renamed, so a crash never leaves half a file.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

Key* findKey(std::vector<Key>& keys, const QString& path) {
    for (Key& key : keys)
        if (key.path.compare(path, Qt::CaseInsensitive) == 0)
            return &key;
    return nullptr;
}

const Value* findValue(const Key& key, const QString& name) {
    for (const Value& v : key.values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QString normalisedPath(QString path) {
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

} // namespace

QString SettingsStore::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/glanzer/registry.ini");
}

SettingsStore::SettingsStore()
    : m_filePath(defaultFilePath()) {}

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath)) {}

bool SettingsStore::contains(const QString& name) const {
    std::vector<Key> keys = load(m_filePath);
    const Key* key = findKey(keys, normalisedPath(m_keyPath));
    return key != nullptr && findValue(*key, name) != nullptr;
}

bool SettingsStore::createKey(const QString& sub) {
    std::vector<Key> keys = load(m_filePath);
    const QString path = normalisedPath(m_keyPath) + u'\\' + sub;
    if (findKey(keys, path) != nullptr)
        return true;
    keys.push_back(Key{path, {}});
    return save(m_filePath, keys);
}

bool SettingsStore::write(const QString& name, const QString& text) {
    std::vector<Key> keys = load(m_filePath);
    const QString path = normalisedPath(m_keyPath);
    Key* key = findKey(keys, path);
    if (key == nullptr) {
        keys.push_back(Key{path, {}});
        key = &keys.back();
    }
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it != key->values.end())
        it->text = text;
    else
        key->values.push_back(Value{name, text});
    return save(m_filePath, keys);
}

QString SettingsStore::read(const QString& name) const {
    std::vector<Key> keys = load(m_filePath);
    const Key* key = findKey(keys, normalisedPath(m_keyPath));
    if (key == nullptr)
        return {};
    const Value* v = findValue(*key, name);
    return v != nullptr ? v->text : QString();
}
