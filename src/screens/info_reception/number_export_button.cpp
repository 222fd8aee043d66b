#include "screens/info_reception/number_export_button.h"

#include "models/dict_model.h"
#include "models/phone_session_model.h"
#include "platform/file_picker.h"
#include "screens/info_reception/reception_style.h"
#include "services/number_records_csv.h"
#include "services/number_sessions.h"
#include "utils/logger.h"
#include "widgets/common/message_strip.h"

#include <QDateTime>
#include <QPointer>

NumberExportButton::NumberExportButton(NumberSessions *numbers, const std::vector<DictOption> &provinces,
                                       const std::vector<DictOption> &operators, QWidget *parent)
    : CustomButton(tr("导出"), ButtonType::outline, parent)
    , _numbers(numbers)
    , _provinces(provinces)
    , _operators(operators)
{
    setObjectName(QStringLiteral("exportNumbersButton"));
    setButtonSize(ButtonSize::medium);
    setIconKind(Icons::Kind::Download);
    setAccessibleDescription(tr("把显示的号码保存为 CSV 文件"));
    connect(this, &QAbstractButton::clicked, this, [this] { exportNumbers(); });
    connect(_numbers, &NumberSessions::sessionAdded, this, &NumberExportButton::updateEnabled);
    connect(_numbers, &NumberSessions::sessionRemoved, this, &NumberExportButton::updateEnabled);
    updateEnabled();
}

void NumberExportButton::updateEnabled()
{
    setEnabled(!_numbers->sessions().empty());
}

QCoro::Task<> NumberExportButton::exportNumbers()
{
    QPointer<NumberExportButton> self(this);
    const QString suggested = NumberRecordsCsv::defaultFileName(QDateTime::currentDateTime());
    FilePicker::TypeGroup csvFiles{tr("CSV 文件"), {QStringLiteral("csv")}};
    const FilePicker::Result chosen = co_await FilePicker::saveFile(window(), suggested, std::move(csvFiles));
    if (!self)
        co_return;
    const QString tag = QStringLiteral("NumberExport");
    if (chosen.error) {
        AppLogger::error(QStringLiteral("导出号码记录失败"), *chosen.error, tag);
        MessageStrip::showMessage(this, tr("导出失败: %1").arg(*chosen.error), MessageStrip::Kind::Error,
                                  Theme::receptionStripDuration);
        co_return;
    }
    if (chosen.files.isEmpty())
        co_return; // cancelled

    // The numbers as they stand now: some may have come or gone while the dialog was open.
    const std::vector<std::shared_ptr<PhoneSession>> &sessions = _numbers->sessions();
    const QByteArray data = NumberRecordsCsv::document(
        sessions, [this](const PhoneSession &session) { return session.phoneInfo.originText(_provinces, _operators); });
    if (const auto failure = NumberRecordsCsv::save(chosen.files.first(), data)) {
        AppLogger::error(QStringLiteral("导出号码记录失败"), *failure, tag);
        MessageStrip::showMessage(this, tr("导出失败: %1").arg(*failure), MessageStrip::Kind::Error,
                                  Theme::receptionStripDuration);
        co_return;
    }
    AppLogger::info(QStringLiteral("已导出%1条号码记录").arg(sessions.size()), tag);
    MessageStrip::showMessage(this, tr("已导出 %1 条号码记录").arg(sessions.size()), MessageStrip::Kind::Success,
                              Theme::receptionStripDuration);
}
