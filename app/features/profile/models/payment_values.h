#pragma once

#include "core/json.h"

#include <QStringList>

namespace qv {

// The six columns of a payment transaction, as the service records it: no date, amount or
// currency formatting of our own.
namespace PaymentValues {

QStringList columnLabels();
// "—" for an absent value or the empty text, else the value's text as it comes.
QString value(const Json* value);
// "—" when absent or the number 0, else its text followed by "个月".
QString months(const Json* value);
// The six display texts in column order.
QStringList values(const Json& transaction);

} // namespace PaymentValues

} // namespace qv
