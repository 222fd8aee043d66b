/*
 * Converts a payment order between JSON and its two text fields; a missing member reads as "" and
 * is written back as "", not left out.
 */
#include "models/payment_order_model.h"

#include "models/json_reader.h"

PaymentOrderData PaymentOrderData::fromJson(const Json &json)
{
    const Json &object = JsonReader::object(json, "PaymentOrderData");
    PaymentOrderData order;
    order.orderId = JsonReader::text(object, "orderId");
    order.payUrl = JsonReader::text(object, "payUrl");
    return order;
}

Json PaymentOrderData::toJson() const
{
    Json json = Json::object();
    json["orderId"] = orderId.toStdString();
    json["payUrl"] = payUrl.toStdString();
    return json;
}
