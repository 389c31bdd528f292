/*
 * Keeps a request's parameters a JSON object and lays the extra-parameters block's entries over
 * them whenever a sender asks for the merged set.
 */
#include "Common/net/HVKRequestSetup.h"

std::shared_ptr<HVKRequestSetup> HVKRequestSetup::create()
{
    return std::shared_ptr<HVKRequestSetup>(new HVKRequestSetup());
}

void HVKRequestSetup::setParams(nlohmann::json params)
{
    params_ = params.is_object() ? std::move(params) : nlohmann::json::object();
}

std::string HVKRequestSetup::requestMethodDesc() const { return reqeustMethod_ == 0 ? "GET" : "POST"; }

nlohmann::json HVKRequestSetup::mergedParameters() const
{
    nlohmann::json parameters = params_;
    if (!additionalParamsBlock_)
        return parameters;
    const nlohmann::json additional = additionalParamsBlock_();
    if (!additional.is_object())
        return parameters;
    // Block keys win, so params {"page": "1"} with a block answering {"page": "2"} sends "page" as
    // "2".
    for (const auto& [key, value] : additional.items())
        parameters[key] = value;
    return parameters;
}
