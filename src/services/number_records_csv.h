#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PhoneSession;

// The rented numbers as a CSV file a spreadsheet opens: UTF-8 with a byte-order mark (so that
// spreadsheets read the Chinese texts right), a header row, then one row per number, fields quoted
// as RFC 4180 has it and lines ended with CR LF. A field that a spreadsheet would take for a
// formula (it begins with "=", "+", "-", "@", a tab or a carriage return) gets an apostrophe in
// front, so an SMS is never run.
class NumberRecordsCsv
{
public:
    // The card's "归属地:" text of a session, e.g. "广东 / 中国移动".
    using OriginText = std::function<QString(const PhoneSession &session)>;

    // 项目, 号码, 归属地/运营商, 租用时间, 状态, 短信内容, 验证码.
    static QStringList header();
    // The fields of session's row: the rental in local time ("2024-05-01 15:30:08", empty when
    // unknown), the state as the card reads it.
    static QStringList row(const PhoneSession &session, const QString &originText);
    // 已收到 once an SMS is there, 已释放 for a number handed back without one, 已过期 once its
    // time has run out, 等待中 otherwise.
    static QString stateText(const PhoneSession &session);
    // One field as it goes into the file: guarded against formulas, then quoted when it holds a
    // comma, a quote, a CR or an LF (its quotes doubled).
    static QString field(const QString &text);
    // The whole file: the byte-order mark, the header and one row per session in their order.
    static QByteArray document(const std::vector<std::shared_ptr<PhoneSession>> &sessions,
                               const OriginText &originText);
    // "号码记录-20240501-1530.csv" for now.
    static QString defaultFileName(const QDateTime &now);
    // Writes data to path whole or not at all (a file that was there stays as it was when the
    // write fails); the reason when it failed.
    static std::optional<QString> save(const QString &path, const QByteArray &data);
};
