#include "support/portable_executable.h"

#include <QList>
#include <QtEndian>

#include <algorithm>

namespace PortableExecutable {

namespace {

struct Section
{
    quint32 virtualAddress = 0;
    quint32 virtualSize = 0;
    quint32 rawOffset = 0;
    quint32 rawSize = 0;
};

// The file's bytes with bounds-checked reads of little-endian values, its sections and its data
// directories.
class Image
{
public:
    explicit Image(const QByteArray &bytes)
        : _bytes(bytes)
    {}

    // Reads the headers; false, with error set, when the bytes are no PE file.
    bool parse(QString *error)
    {
        const auto fail = [error](const QString &why) {
            if (error)
                *error = why;
            return false;
        };
        if (!has(0, 64) || _bytes.left(2) != "MZ")
            return fail(QStringLiteral("no MZ header"));
        const qint64 pe = u32(0x3C);
        if (!has(pe, 24) || _bytes.mid(pe, 4) != QByteArray("PE\0\0", 4))
            return fail(QStringLiteral("no PE signature"));
        const quint16 sectionCount = u16(pe + 6);
        const quint16 optionalSize = u16(pe + 20);
        const qint64 optional = pe + 24;
        // The data directories follow the optional header's fixed part: 96 bytes in PE32, 112 in
        // PE32+.
        const quint16 magic = u16(optional);
        if (magic == 0x10b)
            _directories = optional + 96;
        else if (magic == 0x20b)
            _directories = optional + 112;
        else
            return fail(QStringLiteral("unknown optional header 0x%1").arg(magic, 0, 16));
        _directoryCount = u32(_directories - 4);
        const qint64 table = optional + optionalSize;
        for (quint16 i = 0; i < sectionCount; ++i) {
            const qint64 at = table + qint64(i) * 40;
            if (!has(at, 40))
                return fail(QStringLiteral("section table cut short"));
            _sections.append({u32(at + 12), u32(at + 8), u32(at + 20), u32(at + 16)});
        }
        return true;
    }

    bool has(qint64 offset, qint64 size) const { return offset >= 0 && size >= 0 && offset + size <= _bytes.size(); }
    quint16 u16(qint64 offset) const
    {
        return has(offset, 2) ? qFromLittleEndian<quint16>(_bytes.constData() + offset) : 0;
    }
    quint32 u32(qint64 offset) const
    {
        return has(offset, 4) ? qFromLittleEndian<quint32>(_bytes.constData() + offset) : 0;
    }
    // The zero-terminated text at offset; empty when it runs past the end.
    QString text(qint64 offset) const
    {
        if (!has(offset, 1))
            return {};
        const qsizetype end = _bytes.indexOf('\0', offset);
        return end < 0 ? QString() : QString::fromLatin1(_bytes.mid(offset, end - offset));
    }
    QByteArray bytes(qint64 offset, qint64 size) const
    {
        return has(offset, size) ? _bytes.mid(offset, size) : QByteArray();
    }

    // The file offset of a relative virtual address; -1 outside every section.
    qint64 offsetOf(quint32 rva) const
    {
        for (const Section &section : _sections) {
            const quint32 size = std::max(section.virtualSize, section.rawSize);
            if (rva >= section.virtualAddress && rva < section.virtualAddress + size)
                return qint64(section.rawOffset) + (rva - section.virtualAddress);
        }
        return -1;
    }
    // The address of data directory index; 0 when the file has none.
    quint32 directory(quint32 index) const { return index < _directoryCount ? u32(_directories + index * 8) : 0; }

private:
    const QByteArray &_bytes;
    QList<Section> _sections;
    qint64 _directories = 0;
    quint32 _directoryCount = 0;
};

} // namespace

std::optional<QStringList> importedDlls(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<QStringList> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Image image(bytes);
    if (!image.parse(error))
        return std::nullopt;
    QStringList names;
    // Directory 1: the import descriptors (20 bytes each, the DLL name's address at 12), ended by a
    // descriptor of zeros. Directory 13: the delay-load descriptors (32 bytes, the name at 4).
    const struct
    {
        quint32 index;
        qint64 size;
        qint64 nameAt;
    } kinds[] = {{1, 20, 12}, {13, 32, 4}};
    for (const auto &kind : kinds) {
        const quint32 rva = image.directory(kind.index);
        if (rva == 0)
            continue;
        qint64 at = image.offsetOf(rva);
        if (at < 0)
            return fail(QStringLiteral("import directory %1 outside every section").arg(kind.index));
        for (;; at += kind.size) {
            if (!image.has(at, kind.size))
                return fail(QStringLiteral("import directory %1 cut short").arg(kind.index));
            const quint32 nameRva = image.u32(at + kind.nameAt);
            if (nameRva == 0)
                break;
            const QString name = image.text(image.offsetOf(nameRva));
            if (name.isEmpty())
                return fail(QStringLiteral("unreadable DLL name in import directory %1").arg(kind.index));
            names << name;
        }
    }
    return names;
}

std::optional<QByteArray> manifest(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Image image(bytes);
    if (!image.parse(error))
        return std::nullopt;
    // Directory 2: the resources, a tree of type, name and language. Each directory has 16 bytes of
    // header (the counts of named and numbered entries at 12 and 14), then 8-byte entries: the name
    // or number, and the offset (from the tree's start) of a subdirectory (high bit set) or of a
    // data entry (its address and size).
    const quint32 rva = image.directory(2);
    const qint64 root = rva ? image.offsetOf(rva) : -1;
    if (root < 0)
        return fail(QStringLiteral("no resources"));
    // The entry numbered id (any entry when id is 0) of the directory at offset: its target.
    const auto entry = [&image](qint64 offset, quint32 id) -> std::optional<quint32> {
        const int count = image.u16(offset + 12) + image.u16(offset + 14);
        for (int i = 0; i < count; ++i) {
            const qint64 at = offset + 16 + qint64(i) * 8;
            if (!image.has(at, 8))
                return std::nullopt;
            const quint32 name = image.u32(at);
            if (id == 0 || ((name & 0x80000000u) == 0 && name == id))
                return image.u32(at + 4);
        }
        return std::nullopt;
    };
    constexpr quint32 kSubdirectory = 0x80000000u;
    const std::optional<quint32> type = entry(root, 24);
    if (!type || !(*type & kSubdirectory))
        return fail(QStringLiteral("no manifest resource"));
    const std::optional<quint32> name = entry(root + (*type & ~kSubdirectory), 0);
    if (!name || !(*name & kSubdirectory))
        return fail(QStringLiteral("manifest resource without a name"));
    const std::optional<quint32> language = entry(root + (*name & ~kSubdirectory), 0);
    if (!language || (*language & kSubdirectory))
        return fail(QStringLiteral("manifest resource without data"));
    const qint64 data = root + *language;
    const qint64 at = image.offsetOf(image.u32(data));
    const quint32 size = image.u32(data + 4);
    const QByteArray content = at < 0 ? QByteArray() : image.bytes(at, size);
    if (content.isEmpty())
        return fail(QStringLiteral("unreadable manifest resource"));
    return content;
}

} // namespace PortableExecutable
