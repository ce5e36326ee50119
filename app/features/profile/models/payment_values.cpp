#include "features/profile/models/payment_values.h"

#include "features/profile/models/records_values.h"

namespace qv::PaymentValues {

namespace {
const QString kDash = QStringLiteral("—");

QString text(const Json& v)
{
    return v.is_string() ? jsonString(v) : RecordsValues::plain(&v);
}
} // namespace

QStringList columnLabels()
{
    return {QStringLiteral("交易时间"), QStringLiteral("交易金额"), QStringLiteral("交易货币"),
            QStringLiteral("支付方式"), QStringLiteral("支付状态"), QStringLiteral("购买时长")};
}

QString value(const Json* v)
{
    if (!v || v->is_null())
        return kDash;
    const QString t = text(*v);
    return t.isEmpty() ? kDash : t;
}

QString months(const Json* v)
{
    if (!v || v->is_null() || (v->is_number() && v->get<double>() == 0))
        return kDash;
    return text(*v) + QStringLiteral("个月");
}

QStringList values(const Json& transaction)
{
    return {value(jsonMember(transaction, "createdAt")), value(jsonMember(transaction, "amount")),
            value(jsonMember(transaction, "currency")),  value(jsonMember(transaction, "type")),
            value(jsonMember(transaction, "status")),    months(jsonMember(transaction, "months"))};
}

} // namespace qv::PaymentValues
