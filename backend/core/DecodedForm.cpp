/*
 * Runs the form parser on a route's query or body text. The outcome is either the fields to read
 * or a ready 400 reply. On success the fields are also copied into call.decoded as a JSON object
 * for the request log.
 */
#include "backend/core/DecodedForm.h"

#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"

namespace backend {

DecodedForm DecodedForm::decode(ServiceCall& call, std::string_view text, Refusal refusal)
{
    DecodedForm form;
    FormDecoding::FormResult parsed = FormDecoding::parseForm(text);
    if (!parsed.form) {
        // A Plain refusal leaves call.note untouched and gives no detail in the reply.
        if (refusal == Refusal::Plain) {
            form.refusal = Envelope::error(ReplyCode::MalformedRequest, "请求格式错误", 400);
        } else {
            call.note = "form: " + parsed.error.detail;
            form.refusal = Envelope::error(ReplyCode::MalformedRequest, "请求格式错误：" + parsed.error.detail, 400);
        }
        return form;
    }
    form.fields = std::move(parsed.form->fields);
    // call.decoded is set only when the text parses.
    call.decoded = form.fieldsJson();
    return form;
}

std::optional<std::string> DecodedForm::field(const std::string& key) const
{
    const auto it = fields.find(key);
    if (it == fields.end())
        return std::nullopt;
    return it->second;
}

// An absent field and a field sent empty both read as the empty text here; use field to tell them
// apart.
std::string DecodedForm::text(const std::string& key) const { return field(key).value_or(std::string {}); }

nlohmann::json DecodedForm::fieldsJson() const
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields)
        object[key] = value;
    return object;
}

} // namespace backend
