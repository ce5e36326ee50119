#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

// The learning records and payment records requests, through the shared client.
class RecordsService {
public:
    // GET "/api/v1/learning-records/<name>": the reply object, whose "status" must be "success";
    // anything else is the StateError "学习记录加载失败". `name` is one of the page's own endpoint names.
    static QCoro::Task<Json> fetch(QString name);
    // POST "/api/v1/learning-records/reset" {"kind", "id"}; a StateError unless "status" is "success".
    static QCoro::Task<void> reset(QString kind, Json id);
    // POST "/api/v1/learning-records/sentences/restore" {"id"}: the reply ("date" is the next review).
    static QCoro::Task<Json> restoreSentence(Json id);
    // POSTs `body` to a ticket endpoint of "/api/v1/article/": the address of the page to show,
    // "/api/v1/article/open" of the service with the reply's "ticket" text as its fragment. These
    // tickets are not checked against the form of other tickets. A StateError when the reply
    // holds no text "ticket".
    static QCoro::Task<QUrl> articlePage(QString ticketPath, Json body);

    // GET "/api/v1/payment-records": the transactions in reply order; a StateError ("支付记录加载失败")
    // unless "status" is "success" and "transactions" a list of objects.
    static QCoro::Task<QList<Json>> paymentRecords();
    // The transactions of a payment records reply (null when it is no object), checked as above.
    static QList<Json> paymentTransactions(const Json* reply);
};

} // namespace qv
