#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RouterCopy;

// Whether the router's table was read whole, in the words both front ends
// show: a table that is not whole is never shown or saved as if it were,
// and a policy the router shows in a form Brisel cannot read is named as such.
class TableReadCheck
{
public:
    // Why the table is not known whole: the used list could not be read, or
    // the router lists indices it does not show. Empty when it is whole; a
    // policy shown in a form Brisel cannot read counts as read (Unreadable).
    static std::string Incomplete(const RouterCopy& copy);
    static std::string UsedListUnreadable();
    static std::string NotShown(const std::vector<int32_t>& indices);
    // One line per policy the router shows in a form Brisel cannot read, with
    // what could not be read: "policy 7: Protocol: GRE".
    static std::vector<std::string> Unreadable(const RouterCopy& copy);
};
