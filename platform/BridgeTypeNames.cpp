// The public method and member names of the native platform bridge's types, for the scripts' existence
// checks (members: public fields, properties and nested types). The types themselves register their C++
// classes under the same names.
#include "engine/core/TypeRegistry.h"

namespace Kestra {
namespace {

KESTRA_REGISTRATION_STEP {
  auto& r = engine::TypeRegistry::Get();
  r.RegisterNames("Kestra.ChannelAgent",
                  {"Init", "Login", "Logout", "GetAgentId", "Mai", "BehaviourTrigger", "BehaviourTriggerParam",
                   "FacebookActive", "GetPlatInfo", "ConnectPlatGM", "IOSMaiVerifyResult", "SetLoginCallBack",
                   "SetLogoutCallBack", "SetUserInfoRefreshAction", "SetDoExitAction", "SetMaiCallBack",
                   "SetInitCallBack", "SetOnMessageCallBack"},
                  {"UserData", "PlatData"});
  r.RegisterNames("Kestra.DialogManager", {"showMessage", "showConfirm"}, {"DialogListener"});  // a nested type
  r.RegisterNames("Kestra.LoginData", {"ToString", "SetCustomArray"},
                  {"AccountId", "Token", "UserName", "Error", "TimeStamp", "customKeyArray", "customValueArray",
                   "CustomArray", "DynamicParams"});
  r.RegisterNames("Kestra.UserInfo", {"FillAndroidDataSource"},
                  {"RoleId", "RoleName", "RoleLevel", "Profession", "ZoneId", "ZoneName", "Currency", "Diamond",
                   "Vip", "PartyName", "Sign", "AccountId", "LoginUrl", "ChargeUrl", "IP", "RoleCreateTime"});
  r.RegisterNames("Kestra.ChargeData", {},
                  {"SessionId", "SessionType", "OpenId", "OpenKey", "MaiToken", "Pf", "PfKey", "Url", "TimeStamp",
                   "Error", "OrderId", "ProductId", "DynamicParams"});
  r.RegisterNames("Kestra.DeviceTool", {"GetUniqueID", "GetUUID", "GetBatteryLevel"}, {});
  r.RegisterNames("Kestra.MaiData", {"ToString"},
                  {"SessionId", "TimeStamp", "Error", "Request", "UserData", "Receipt", "OrderID", "MoneyAmount",
                   "Price", "CurrencyCode", "ProductId", "MaiType"});
  r.RegisterNames("Kestra.MaiRequest", {"ToJson", "ToString"},
                  {"OrderId", "ProductId", "Count", "MoneyAmount", "CurrencyAmount", "ProductName",
                   "ProductDescription", "CurrencyName", "Type"});
}

}  // namespace
}  // namespace Kestra
