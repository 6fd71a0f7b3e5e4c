/*
 * Checks a language table that reads bracketed key and value lines, both from the three embedded
 * language files and from raw bytes passed to LoadFromBytes. initTestCase loads one LanguageTable
 * per language into the embedded array, indexed by the language number. The data-driven tests then
 * read those tables for exact texts, file layout, key order, prefix shadowing and lookup rules.
 * The other tests each build their own table to pin down the line parser, the search for a value's
 * closing bracket in single- and double-byte encodings, the "####" answer when nothing is loaded
 * or found, reloading, and the choice of language from a system language text.
 */
#include "lang/LanguageTable.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <array>

namespace {

// One row of ExpectedTexts: a key and the text each of the three language files gives it, all
// written as UTF-8 so they can be compared with the decoded QString from GetUiText.
struct KeyTexts
{
    // Key as the English file spells it; embeddedFileLayout swaps in the Chinese files' spelling
    // for the Frame0 row, while lookups find it in any case.
    const char* key;
    // Texts are the values without their brackets; placeholders such as %d and %s stay as written,
    // since lookup does no formatting.
    const char* english;
    // Traditional text; the file itself stores it in its own double-byte encoding, which GetUiText
    // decodes before the comparison.
    const char* traditional;
    // Simplified text, chosen by ExpectedText for SimplifiedChinese.
    const char* simplified;
};

// Every key of the carried language files in file order, with its texts as UTF-8.
const KeyTexts ExpectedTexts[] = {
    {"MainTitle", "Ostrand Brisel Configurator 1.0.0", "Ostrand Brisel 設定小幫手 1.0.0",
     "Ostrand Brisel 设定小帮手 1.0.0"},
    {"About_Menu", "About Ostrand Brisel Configurator", "關於 Ostrand Brisel 設定小幫手",
     "关于 Ostrand Brisel 设定小帮手"},
    {"About_1", "Ostrand Brisel Configurator   Version 1.0.0", "Ostrand Brisel 設定小幫手   版本 1.0.0",
     "Ostrand Brisel 设定小帮手   版本 1.0.0"},
    {"About_2", "Copyright (C) 2026 Korvex. All rights reserved.", "版權所有 (C) 2026 Korvex。保留所有權利。",
     "版权所有 (C) 2026 Korvex。保留所有权利。"},
    {"FRAME1", "Router Info", "路由器訊息", "路由器信息"},
    {"Frame0", "Quick Setting", "快速設定", "快速设定"},
    {"Quick_Set", "Quick Set", "快速設定", "快速设定"},
    {"WAN_CNC", "Network Interface for CNC:", "網通通信網路介面：", "网通通信网络接口："},
    {"WAN_Other", "Network Interface for TeleCom:", "電信通信網路介面：", "电信通信网络接口："},
    {"FRAME2", "Policy Setting", "Policy 設定", "Policy 设定"},
    {"Goto", "Goto:", "轉到：", "转到："},
    {"Page", "Page %d", "第 %d 頁", "第 %d 页"},
    {"Btn_Apply", "Apply", "應用", "应用"},
    {"Btn_Exit", "Exit", "退出", "退出"},
    {"Btn_ReSearch", "Search again", "Search again", "Search again"},
    {"Btn_Prev", "<< Prev", "上一頁", "上一页"},
    {"Btn_Next", "Next >>", "下一頁", "下一页"},
    {"Btn_OK", "OK", "確定", "确定"},
    {"Btn_Cancel", "Cancel", "取消", "取消"},
    {"Btn_Save", "Save", "保存", "保存"},
    {"Btn_Load", "Load", "讀取", "读取"},
    {"Btn_Clear", "Clear", "清除", "清除"},
    {"Btn_ClearAll", "Clear All", "全部清除", "全部清除"},
    {"AutoDetecting", "Auto detecting routers....", "Auto detecting routers....", "Auto detecting routers...."},
    {"NoRouter", "No any routers found.", "No any routers found.", "No any routers found."},
    {"SelectRouter", "Select a router:", "Select a router:", "Select a router:"},
    {"Select_Model", "Model:", "型號：", "型号："},
    {"Select_IP", "IP Address:", "IP 地址：", "IP 地址："},
    {"Select_Mask", "Subnet Mask:", "子網路遮罩：", "子网掩码："},
    {"Select_Mac", "MAC Address:", "MAC 地址：", "MAC 地址："},
    {"Select_Version", "Version:", "版本：", "版本："},
    {"Login", "Auto login...", "正在登錄 ...", "正在登录 ..."},
    {"Enable_TFTP", "Wait for TFTP server ready...", "Wait for TFTP server ready...", "Wait for TFTP server ready..."},
    {"Loading", "Loading configuration...", "下載狀態 ...", "下载状态 ..."},
    {"Updating", "Updating configuration...", "更新狀態 ...", "更新状态 ..."},
    {"Login_Info", "Please input login info ...", "請輸入登錄資訊 ...", "请输入登录信息 ..."},
    {"UserName", "User Name:", "用戶名：", "用户名："},
    {"Password", "Password:", "密碼：", "密码："},
    {"Login_Fail", "Login Failed! Please retry later.", "登錄失敗！請稍後重試。", "登录失败！请稍后重试。"},
    {"Login_Err", "Login Error", "登錄錯誤", "登录错误"},
    {"Password_0", "Password for getting configuration", "Password for getting configuration",
     "Password for getting configuration"},
    {"Password_Err", "Incorrect password.", "Incorrect password.", "Incorrect password."},
    {"Password_1", "New Password:", "New Password:", "New Password:"},
    {"Password_2", "Confirm Password:", "Confirm Password:", "Confirm Password:"},
    {"Password_3", "Incorrect confirming", "Incorrect confirming", "Incorrect confirming"},
    {"Password_Err_Title", "Error", "Error", "Error"},
    {"Load_Default_Title", "Load factory defalut setting", "Load factory defalut setting",
     "Load factory defalut setting"},
    {"Load_Default_S1", "It will reset all of router's setting to factory default,",
     "It will reset all of router's setting to factory default,",
     "It will reset all of router's setting to factory default,"},
    {"Load_Default_S2", "but exclude password, Do you wanna continue?", "but exclude password, Do you wanna continue?",
     "but exclude password, Do you wanna continue?"},
    {"Load_File", "Please set file to load.", "請設置要讀取檔案名.", "请设置要读取文件名."},
    {"Load_Insert", "Please set correct policy index.", "請設置正確的 Policy 位置.", "请设置正确的 Policy 位置."},
    {"Load_OK", "Succeed.", "完成.", "完成."},
    {"Load_R1", "Load all", "全部從檔讀取", "全部从文件读取"},
    {"Load_R2", "Load and insert at", "從文件讀取,並插入到", "从文件读取,并插入到"},
    {"Load_S1", "File:", "檔案名：", "文件名："},
    {"Index", "Index", "序號", "序号"},
    {"Policy_Proto", "Protocol", "協議", "协议"},
    {"Src_IP", "Source IP", "來源 IP 地址", "源 IP 地址"},
    {"Src_Mask", "Source Mask", "來源子網路遮罩", "源子网掩码"},
    {"Dst_IP", "Dest IP", "目標 IP 位址", "目标 IP 地址"},
    {"Dst_Mask", "Dest Mask", "目標子網路遮罩", "目标子网掩码"},
    {"Port_Start", "Dest Start Port", "目標起始埠", "目标起始端口"},
    {"Port_End", "Dest End Port", "目標結束埠", "目标结束端口"},
    {"WAN_Port", "Network Interface", "網路介面", "网络接口"},
    {"Protocol", "Protocol:", "協議：", "协议："},
    {"Src_IPAddr", "Source IP:", "來源 IP 地址：", "源 IP 地址："},
    {"Dst_IPAddr", "Dest IP:", "目標 IP 位址：", "目标 IP 地址："},
    {"Port_Range", "Dest Port Range:", "目標埠範圍：", "目标端口范围："},
    {"WAN_Ports", "Network Interface:", "網路介面：", "网络接口："},
    {"Apply_Incomplete",
     "Apply did not complete. The changes not yet confirmed by the router are kept for the next Apply.",
     "應用未完成。路由器尚未確認的變更已保留，將在下次應用時送出。",
     "应用未完成。路由器尚未确认的更改已保留，将在下次应用时发送。"},
    {"Load_Incomplete", "The connection to the router was lost. The configuration could not be read completely.",
     "與路由器的連線中斷，無法完整讀取設定。", "与路由器的连接中断，无法完整读取配置。"},
    {"File_OpenFail", "Can't open the file. The policy table is unchanged.", "無法開啟檔案。Policy 表未變更。",
     "无法打开文件。Policy 表未更改。"},
    {"File_SaveFail", "Can't write the file. The policy table was not saved.", "無法寫入檔案。Policy 表未保存。",
     "无法写入文件。Policy 表未保存。"},
    {"Index_Overflow", "Policy indices would exceed 2147483647. The policy table is unchanged.",
     "Policy 序號將超過 2147483647。Policy 表未變更。", "Policy 序号将超过 2147483647。Policy 表未更改。"},
    {"Load_ReadFail", "Some of the router's settings could not be read. The policy table may be incomplete.",
     "部分路由器設定無法讀取。Policy 表可能不完整。", "部分路由器配置无法读取。Policy 表可能不完整。"},
    {"Main_ExitAsk", "%d changes are not applied to the router. Exit anyway?",
     "%d 項變更尚未應用到路由器。仍要退出嗎？", "%d 项更改尚未应用到路由器。仍要退出吗？"},
    {"Main_Pending", "%d policies to write, %d to delete; not applied yet",
     "待寫入 %d 條 Policy，待刪除 %d 條；尚未應用", "待写入 %d 条 Policy，待删除 %d 条；尚未应用"},
    {"Main_Reload", "Reload", "重新讀取", "重新读取"},
    {"Main_AskReload",
     "%d changes are not applied to the router. Reading the router's table again throws them away. Reload anyway?",
     "%d 項變更尚未應用到路由器。重新讀取路由器的 Policy 表會捨棄這些變更。仍要重新讀取嗎？",
     "%d 项更改尚未应用到路由器。重新读取路由器的 Policy 表会舍弃这些更改。仍要重新读取吗？"},
    {"Main_Help", "Help", "說明", "帮助"},
    {"Main_RemoveUnlisted", "Remove networks no longer listed", "移除已不在清單中的網路", "移除已不在列表中的网络"},
    {"Main_SkippedDefaults", "%d lines of the provider networks file were skipped: they give no valid network.",
     "供應商網路檔案中有 %d 行未提供有效的網路，已略過。", "运营商网络文件中有 %d 行未提供有效的网络，已跳过。"},
    {"Main_EveryDestination", "%d provider networks have length 0: they send every destination out of their WAN.",
     "有 %d 個供應商網路的長度為 0：所有目的地都會經由其 WAN 送出。",
     "有 %d 个运营商网络的长度为 0：所有目的地都会经由其 WAN 发送。"},
    {"Main_ApplyDone", "Applied: %d written, %d deleted, %d left alone because nothing differed.",
     "已應用：寫入 %d 條，刪除 %d 條，%d 條內容相同而未送出。",
     "已应用：写入 %d 条，删除 %d 条，%d 条内容相同而未发送。"},
    {"Main_NotSendable", "%d policies hold fields the router cannot take and were not sent.",
     "%d 條 Policy 含有路由器無法接受的欄位，未送出。", "%d 条 Policy 含有路由器无法接受的字段，未发送。"},
    {"Main_Saved", "Saved to %s.", "已保存到 %s。", "已保存到 %s。"},
    {"Main_FileLine", "Line %d: ", "第 %d 行：", "第 %d 行："},
    {"Main_BadFields", "%d fields instead of 8", "有 %d 個欄位，應為 8 個", "有 %d 个字段，应为 8 个"},
    {"Main_BadProtocol", "the protocol is not 0 to 9", "協議不在 0 到 9 之間", "协议不在 0 到 9 之间"},
    {"Main_BadPort", "a port is not 0 to 65535", "埠不在 0 到 65535 之間", "端口不在 0 到 65535 之间"},
    {"Main_BadOrder", "the start port is above the end port", "起始埠大於結束埠", "起始端口大于结束端口"},
    {"Main_BadWan", "the WAN is not 1 to 4", "WAN 不在 1 到 4 之間", "WAN 不在 1 到 4 之间"},
    {"Main_BadAddress", "field %d is not an address in dotted decimal", "第 %d 個欄位不是點分十進位的地址",
     "第 %d 个字段不是点分十进制的地址"},
    {"Main_FileFlagged", "%d lines of this file do not read as policies:", "此檔案有 %d 行無法讀作 Policy：",
     "此文件有 %d 行无法读作 Policy："},
    {"Main_MoreLines", "... and %d more lines.", "... 另有 %d 行。", "... 另有 %d 行。"},
    {"Main_LoadAnyway", "Load anyway?", "仍要讀取嗎？", "仍要读取吗？"},
    {"Main_Snapshot",
     "This file is a snapshot of a router's table (nine fields, index first), not a policy file. It was not loaded; "
     "Restore puts a snapshot back on the router.",
     "此檔案是路由器 Policy 表的快照（九個欄位，序號在前），不是 Policy "
     "檔案，因此未讀取。要把快照放回路由器，請使用「還原」。",
     "此文件是路由器 Policy 表的快照（九个字段，序号在前），不是 Policy "
     "文件，因此未读取。要把快照放回路由器，请使用“还原”。"},
    {"Main_ListName", "Policy table", "Policy 表", "Policy 表"},
    {"Job_NoConnect", "Can't reach the router at %s (TCP port %d).", "無法連線到位於 %s 的路由器 (TCP 連接埠 %d)。",
     "无法连接到位于 %s 的路由器（TCP 端口 %d）。"},
    {"Job_LoginRefused", "The router refused the user name or password.", "路由器拒絕了此用戶名或密碼。",
     "路由器拒绝了该用户名或密码。"},
    {"Job_Cancelled", "Apply was cancelled. The changes the router did not confirm stay pending for the next Apply.",
     "應用已取消。路由器尚未確認的變更已保留，將在下次應用時送出。",
     "应用已取消。路由器尚未确认的更改已保留，将在下次应用时发送。"},
    {"Job_StaleTable",
     "The router's policy table has changed since it was read. Nothing was sent. Read the table again, then apply.",
     "路由器的 Policy 表在讀取後已被變更，未送出任何內容。請重新讀取後再應用。",
     "路由器的 Policy 表在读取后已被更改，未发送任何内容。请重新读取后再应用。"},
    {"Prog_Count", "%s of %s commands", "已送出 %s 條命令，共 %s 條", "已发送 %s 条命令，共 %s 条"},
    {"Prog_Left", "about %s left", "約剩 %s", "约剩 %s"},
    {"Prog_Stopping", "Stopping after the command being typed...", "正在停止，目前的命令送出後結束...",
     "正在停止，当前命令发送后结束..."},
    {"Opt_TypeAhead", "Type ahead (faster)", "預先輸入 (較快)", "预先输入（较快）"},
    {"Title_Login", "Log in to the router", "登錄到路由器", "登录到路由器"},
    {"Title_Policy", "Policy %d", "編輯 Policy %d", "编辑 Policy %d"},
    {"Title_LoadFile", "Load a policy file", "讀取 Policy 檔案", "读取 Policy 文件"},
    {"Acc_IpPart", "%s, part %d", "%s，第 %d 段", "%s，第 %d 段"},
    {"Acc_Browse", "Browse for the file", "瀏覽檔案", "浏览文件"},
    {"Ip_PartRefused", "%d is not a valid entry. Please specify a value between 0 and 255.",
     "%d 不是有效的值。請輸入 0 到 255 之間的數值。", "%d 不是有效的值。请输入 0 到 255 之间的数值。"},
    {"Main_Review", "Review changes", "檢視變更", "查看更改"},
    {"Main_Restore", "Restore...", "還原...", "还原..."},
    {"Title_Review", "Review changes before Apply", "應用前檢視變更", "应用前查看更改"},
    {"Title_Restore", "Restore a snapshot", "還原快照", "还原快照"},
    {"Review_Heading",
     "Apply sends these commands to the router, in this order, exactly as typed. Nothing is sent from this window.",
     "「應用」會依此順序把下列命令原樣送到路由器。此視窗不會送出任何內容。",
     "“应用”会按此顺序把下列命令原样发送到路由器。此窗口不会发送任何内容。"},
    {"Review_Counts", "%d to delete, %d to write, %d left alone because nothing differs; %d commands with the commit.",
     "刪除 %d 條，寫入 %d 條，%d 條內容相同而不送出；連同提交共 %d 條命令。",
     "删除 %d 条，写入 %d 条，%d 条内容相同而不发送；连同提交共 %d 条命令。"},
    {"Review_NotSendable", "%d policies hold fields the router cannot take; they are not sent.",
     "%d 條 Policy 含有路由器無法接受的欄位，不會送出。", "%d 条 Policy 含有路由器无法接受的字段，不会发送。"},
    {"Review_Deletes", "Deletes:", "刪除：", "删除："},
    {"Review_Writes", "Writes, each with the fields that change (router's value -> value sent):",
     "寫入，並列出每個變更的欄位（路由器的值 -> 送出的值）：",
     "写入，并列出每个更改的字段（路由器的值 -> 发送的值）："},
    {"Review_Commit", "Commit:", "提交：", "提交："},
    {"Review_None", "(none)", "（無）", "（无）"},
    {"Review_ValueNew", "new", "新增", "新增"},
    {"Review_ValueUnknown", "unknown", "未知", "未知"},
    {"Review_Time",
     "%d commands with the checks and the read-back. Estimated time: %s typing one character at a time, %s typing "
     "ahead (assuming %s ms a round trip).",
     "連同檢查與回讀共 %d 條命令。預計時間：逐字輸入 %s，預先輸入 %s（假設每次往返 %s 毫秒）。",
     "连同检查与回读共 %d 条命令。预计时间：逐字输入 %s，预先输入 %s（假设每次往返 %s 毫秒）。"},
    {"Review_Copy", "Copy", "複製", "复制"},
    {"Review_Close", "Close", "關閉", "关闭"},
    {"Review_SaveFail", "Can't write the file %s.", "無法寫入檔案 %s。", "无法写入文件 %s。"},
    {"Restore_Heading", "Snapshots of this router, newest first. Brisel writes one before every Apply.",
     "此路由器的快照，最新的在前。每次應用前 Brisel 都會寫入一份。",
     "此路由器的快照，最新的在前。每次应用前 Brisel 都会写入一份。"},
    {"Restore_AllRouters", "Show all routers", "顯示所有路由器", "显示所有路由器"},
    {"Restore_ColTime", "Taken", "時間", "时间"},
    {"Restore_ColPolicies", "Policies", "Policy 數", "Policy 数"},
    {"Restore_ColMac", "MAC Address", "MAC 地址", "MAC 地址"},
    {"Restore_ColAddress", "Router Address", "路由器位址", "路由器地址"},
    {"Restore_None", "No snapshots to show. Brisel writes one before every Apply.",
     "沒有可顯示的快照。每次應用前 Brisel 都會寫入一份。", "没有可显示的快照。每次应用前 Brisel 都会写入一份。"},
    {"Restore_ReadFail", "The snapshot %s could not be read. The policy table is unchanged.",
     "無法讀取快照 %s。Policy 表未變更。", "无法读取快照 %s。Policy 表未更改。"},
    {"Restore_BadLines",
     "%d lines of the snapshot %s do not read as policies. It was not restored; the policy table is unchanged.",
     "有 %d 行無法讀取為 Policy（快照 %s），因此未還原；Policy 表未變更。",
     "有 %d 行无法读取为 Policy（快照 %s），因此未还原；Policy 表未更改。"},
    {"Restore_AskPending",
     "%d changes are not applied to the router. Restoring the snapshot replaces them. Restore anyway?",
     "%d 項變更尚未應用到路由器。還原快照會取代這些變更。仍要還原嗎？",
     "%d 项更改尚未应用到路由器。还原快照会替换这些更改。仍要还原吗？"},
    {"Job_SnapshotFail", "The router's table could not be saved before Apply: %s. Nothing was sent.",
     "應用前無法儲存路由器的規則表：%s。沒有送出任何內容。", "应用前无法保存路由器的规则表：%s。没有发送任何内容。"},
    {"Apply_ReadBackDiffers",
     "The router committed the changes, but reading them back shows some that did not take. They stay pending for the "
     "next Apply; the report lists them.",
     "路由器已提交變更，但讀回時發現部分變更沒有生效。這些變更留待下次應用，報告中列出了它們。",
     "路由器已提交更改，但读回时发现部分更改没有生效。这些更改留待下次应用，报告中列出了它们。"},
    {"Rpt_Title", "Apply report", "應用報告", "应用报告"},
    {"Rpt_Index", "Index", "索引", "索引"},
    {"Rpt_Sent", "Sent", "已送出", "已发送"},
    {"Rpt_Router", "Router shows", "路由器顯示", "路由器显示"},
    {"Rpt_Why", "Why", "原因", "原因"},
    {"Rpt_Accept", "Accept the router's value", "採用路由器的值", "采用路由器的值"},
    {"Rpt_Close", "Close", "關閉", "关闭"},
    {"Rpt_ErrorReply", "error reply", "錯誤回覆", "错误回复"},
    {"Rpt_Cut", "cut off, not confirmed", "中斷，未確認", "中断，未确认"},
    {"Rpt_NotVerified", "not verified", "未驗證", "未验证"},
    {"Rpt_Differs", "differs", "不一致", "不一致"},
    {"Rpt_StillUsed", "still in use", "仍在使用", "仍在使用"},
    {"Rpt_NotSendable", "cannot be sent", "無法送出", "无法发送"},
    {"Rpt_Delete", "delete", "刪除", "删除"},
    {"Rpt_Nothing", "nothing", "無", "无"},
    {"Rpt_Unknown", "unknown", "未知", "未知"},
    {"Review_NoReadBackTime",
     "%d commands with the checks, read-back turned off. Estimated time: %s typing one character at a time, %s typing "
     "ahead (assuming %s ms a round trip).",
     "連同檢查共 %d 條命令（回讀已關閉）。預計時間：逐字輸入 %s，預先輸入 %s（假設每次往返 %s 毫秒）。",
     "连同检查共 %d 条命令（回读已关闭）。预计时间：逐字输入 %s，预先输入 %s（假设每次往返 %s 毫秒）。"},
    {"Opt_ReadBack", "Read back after Apply", "應用後回讀", "应用后回读"},
    {"Job_RouterBusy",
     "Another Brisel is applying changes to this router. Nothing was sent; try again when it has finished.",
     "另一個 Brisel 正在對此路由器應用變更。沒有送出任何內容；請在它完成後再試一次。",
     "另一个 Brisel 正在对此路由器应用更改。没有发送任何内容；请在它完成后再试一次。"},
    {"Job_LockFail", "Brisel cannot create its lock file %s. Nothing was sent.",
     "Brisel 無法建立鎖定檔 %s。沒有送出任何內容。", "Brisel 无法创建锁定文件 %s。没有发送任何内容。"},
    {"Help_Title", "Brisel Help", "Brisel 說明", "Brisel 帮助"},
    {"Help_About", "About...", "關於...", "关于..."},
    {"Input_PortRange", "Please input Dest Port (0 ~ 65535)!", "請輸入目標埠 (0 ~ 65535)！",
     "请输入目标端口 (0 ~ 65535)！"},
    {"Input_PortOrder", "Please input Dest Port (Start =< End)!", "請輸入目標埠（起始埠不得大於結束埠）！",
     "请输入目标端口（起始端口不得大于结束端口）！"},
    {"Input_FileTooLarge",
     "This file is larger than %d MB, more than a policy file can be. It was not loaded; the policy table is "
     "unchanged.",
     "此檔案大於 %d MB，超出 Policy 檔案可能的大小，因此未讀取。Policy 表未變更。",
     "此文件大于 %d MB，超出 Policy 文件可能的大小，因此未读取。Policy 表未更改。"},
    {"Input_ProviderFile",
     "This file lists provider networks (a group and a network on each line): it is the file Quick Set reads as "
     "\"defaults.csv\", not a policy file. It was not loaded; the policy table is unchanged.",
     "此檔案列出的是供應商網路（每行一個群組和一個網路）：這是「快速設定」讀取的 \"defaults.csv\" 檔案，不是 Policy "
     "檔案，因此未讀取。Policy 表未變更。",
     "此文件列出的是运营商网络（每行一个组和一个网络）：这是“快速设置”读取的 \"defaults.csv\" 文件，不是 Policy "
     "文件，因此未读取。Policy 表未更改。"},
    {"Input_BadFields", "fields found: %d, not 8", "欄位數：%d，應為 8", "字段数：%d，应为 8"},
    {"Input_FileFlagged", "Lines of this file that do not read as policies: %d", "此檔案無法讀作 Policy 的行數：%d",
     "此文件无法读作 Policy 的行数：%d"},
    {"Input_MoreLines", "... more lines: %d", "... 其餘行數：%d", "... 其余行数：%d"},
    {"Input_SkippedDefaults", "Lines of the provider networks file skipped because they give no valid network: %d",
     "供應商網路檔案中因未提供有效網路而略過的行數：%d", "运营商网络文件中因未提供有效网络而跳过的行数：%d"},
    {"Input_EveryDestination", "Provider networks of length 0, which send every destination out of their WAN: %d",
     "長度為 0 的供應商網路（所有目的地都會經由其 WAN 送出）：%d",
     "长度为 0 的运营商网络（所有目的地都会经由其 WAN 发送）：%d"},
    {"Input_NotSent", "Policies not sent because they hold fields the router cannot take: %d",
     "因含有路由器無法接受的欄位而未送出的 Policy：%d", "因含有路由器无法接受的字段而未发送的 Policy：%d"},
    {"Input_WillNotSend", "Policies that hold fields the router cannot take and are not sent: %d",
     "含有路由器無法接受的欄位、不會送出的 Policy：%d", "含有路由器无法接受的字段、不会发送的 Policy：%d"},
    {"Input_DefaultsTooLarge",
     "The provider networks file \"defaults.csv\" is larger than %d MB and was not read: Quick Set has no networks.",
     "供應商網路檔案 \"defaults.csv\" 大於 %d MB，未讀取：「快速設定」沒有任何網路。",
     "运营商网络文件 \"defaults.csv\" 大于 %d MB，未读取：“快速设置”没有任何网络。"},
    {"Win_FilterLabel", "Filter:", "篩選：", "筛选："},
    {"Win_PageSize", "Page size:", "每頁筆數：", "每页条数："},
    {"Win_MatchCount", "%d of %d policies", "符合 %d 條，共 %d 條 Policy", "符合 %d 条，共 %d 条 Policy"},
    {"Win_ClearFilter", "Clear the filter", "清除篩選", "清除筛选"},
    {"Login_PerCharacter", "Type one character at a time", "一次輸入一個字元", "一次输入一个字符"},
    {"Ux_SaveGapsAsk",
     "The indices of this table have gaps. A policy file of eight fields numbers the policies 1, 2, 3 ... when it is "
     "loaded back. Save each policy with its index (nine fields, index first)? No saves the eight fields.",
     "此 Policy 表的序號不連續。八個欄位的 Policy 檔案在讀回時會把 Policy 重新編號為 1、2、3……。要連同序號一起儲存每條 "
     "Policy 嗎（九個欄位，序號在前）？選「否」則儲存八個欄位。",
     "此 Policy 表的序号不连续。八个字段的 Policy 文件在读回时会把 Policy 重新编号为 1、2、3……。要连同序号一起保存每条 "
     "Policy 吗（九个字段，序号在前）？选“否”则保存八个字段。"},
    {"Ux_IndexedInsert",
     "This file keeps each policy's index (nine fields, index first), so it loads only with \"Load all\", at its own "
     "indices. It was not loaded; the policy table is unchanged.",
     "此檔案保留每條 Policy 的序號（九個欄位，序號在前），只能以「全部從檔讀取」依其序號讀取。檔案未讀取，Policy "
     "表未變更。",
     "此文件保留每条 Policy 的序号（九个字段，序号在前），只能以“全部从文件读取”按其序号读取。文件未读取，Policy "
     "表未变更。"},
    {"Ux_IndexedNotLoaded",
     "A file that keeps the indices loads only whole: it was not loaded, and the policy table is unchanged.",
     "保留序號的檔案只能整份讀取：檔案未讀取，Policy 表未變更。",
     "保留序号的文件只能整份读取：文件未读取，Policy 表未变更。"},
    {"Ux_BadIndex", "the index is not a whole number from 1 to 2147483647", "序號不是 1 到 2147483647 的整數",
     "序号不是 1 到 2147483647 的整数"},
    {"Ux_RepeatedIndex", "the index repeats the one of line %d", "序號與第 %d 行重複", "序号与第 %d 行重复"},
    {"Ux_IndexedFields", "fields found: %d, not 9", "欄位數：%d，應為 9", "字段数：%d，应为 9"},
    {"Ux_CannotSend", "Policies that cannot be sent (marked !): %d", "無法送出的 Policy（標記為 !）：%d",
     "无法发送的 Policy（标记为 !）：%d"},
    {"Ux_RptNotSent", "not sent", "未送出", "未发送"},
    {"Ux_MergeBox", "Merge adjacent networks", "合併相鄰網路", "合并相邻网络"},
    {"Ux_MergeNote", "Provider networks merged: %s.", "已合併供應商網路：%s。", "已合并运营商网络：%s。"},
    {"Ux_MergeCount", "%s %d to %d", "%s 由 %d 條減為 %d 條", "%s 由 %d 条减为 %d 条"},
    {"Ux_MergeBoth", "Networks listed for both providers, kept with the first: %d",
     "兩個供應商都列出的網路（歸第一個供應商）：%d", "两个运营商都列出的网络（归第一个运营商）：%d"},
    {"Ux_ProviderFile", "Provider file: %s; CNC networks: %d, TeleCom networks: %d",
     "供應商網路檔案：%s；CNC 網路：%d 個，TeleCom 網路：%d 個",
     "运营商网络文件：%s；CNC 网络：%d 个，TeleCom 网络：%d 个"},
    {"Ux_ProviderMissing", "Provider file: %s (cannot be read: Quick Set has no networks)",
     "供應商網路檔案：%s（無法讀取：「快速設定」沒有任何網路）",
     "运营商网络文件：%s（无法读取：“快速设置”没有任何网络）"},
    {"Ux_ProviderChoose", "Browse...", "瀏覽...", "浏览..."},
    {"Ux_ProviderReadFail", "The provider file %s cannot be read. Quick Set uses the networks it read before.",
     "無法讀取供應商網路檔案 %s。「快速設定」使用先前讀取的網路。",
     "无法读取运营商网络文件 %s。“快速设置”使用先前读取的网络。"},
    {"J2_UnreadablePolicies",
     "The router shows policies in a form Brisel cannot read. They are listed with what could not be read; Apply "
     "leaves them as they are on the router unless you delete or change them: %s",
     "路由器以 Brisel 無法讀取的形式顯示以下 Policy，並列出無法讀取的內容。除非您刪除或修改它們，應用時路由器上的這些 "
     "Policy 保持不變：%s",
     "路由器以 Brisel 无法读取的形式显示以下 Policy，并列出无法读取的内容。除非您删除或修改它们，应用时路由器上的这些 "
     "Policy 保持不变：%s"},
    {"J2_TableNotWhole",
     "Brisel could not read the router's policy table whole: the list of used policies, or a policy the router lists, "
     "cannot be read. Nothing was sent. Read the table again; if this stays, check the router.",
     "Brisel 無法完整讀取路由器的 Policy 表：已使用 Policy 的清單，或路由器列出的某個 "
     "Policy，無法讀取。未送出任何內容。請重新讀取；若仍如此，請檢查路由器。",
     "Brisel 无法完整读取路由器的 Policy 表：已使用 Policy 的列表，或路由器列出的某个 "
     "Policy，无法读取。未发送任何内容。请重新读取；若仍如此，请检查路由器。"},
    {"Plain_Pending", "Policies to write: %d, to delete: %d; not applied yet",
     "待寫入的 Policy：%d，待刪除的 Policy：%d；尚未應用", "待写入的 Policy：%d，待删除的 Policy：%d；尚未应用"},
    {"Plain_ExitAsk", "Changes not applied to the router: %d. Exit anyway?", "尚未應用到路由器的變更：%d。仍要退出嗎？",
     "尚未应用到路由器的更改：%d。仍要退出吗？"},
    {"Plain_AskReload",
     "Changes not applied to the router: %d. Reading the router's table again throws them away. Reload anyway?",
     "尚未應用到路由器的變更：%d。重新讀取路由器的 Policy 表會捨棄這些變更。仍要重新讀取嗎？",
     "尚未应用到路由器的更改：%d。重新读取路由器的 Policy 表会舍弃这些更改。仍要重新读取吗？"},
    {"Plain_AskRestore", "Changes not applied to the router: %d. Restoring the snapshot replaces them. Restore anyway?",
     "尚未應用到路由器的變更：%d。還原快照會取代這些變更。仍要還原嗎？",
     "尚未应用到路由器的更改：%d。还原快照会替换这些更改。仍要还原吗？"},
    {"Plain_RestoreBadLines",
     "The snapshot %s was not restored: lines that do not read as policies: %d. The policy table is unchanged.",
     "快照 %s 未還原：無法讀取為 Policy 的行數：%d。Policy 表未變更。",
     "快照 %s 未还原：无法读取为 Policy 的行数：%d。Policy 表未更改。"},
    {"Rpt2_Appeared", "added on the router, not by this Apply", "在路由器上新增，並非此次應用所為",
     "在路由器上新增，并非此次应用所为"},
    {"Rpt2_Vanished", "removed from the router, not by this Apply", "已從路由器移除，並非此次應用所為",
     "已从路由器移除，并非此次应用所为"},
    {"Rpt2_InUse", "in use, not read", "使用中，未讀取", "使用中，未读取"},
    {"Snap_KeptUnreadable",
     "The file holds policies the router showed in a form Brisel cannot read. Their indices stay as the router has "
     "them now, neither written nor deleted: %s",
     "此檔案含有路由器以 Brisel 無法讀取的形式顯示的 Policy。這些索引保持路由器目前的內容，不寫入也不刪除：%s",
     "此文件含有路由器以 Brisel 无法读取的形式显示的 Policy。这些索引保持路由器当前的内容，不写入也不删除：%s"},
    {"Unverified_ApplyDone",
     "Sent and committed, not read back: %d written, %d deleted, %d left alone because nothing differed. With "
     "read-back off, a change the router dropped is not seen.",
     "已送出並提交，未回讀：寫入 %d 條，刪除 %d 條，%d 條內容相同而未送出。回讀關閉時，路由器未保留的變更無法察覺。",
     "已发送并提交，未回读：写入 %d 条，删除 %d 条，%d 条内容相同而未发送。回读关闭时，路由器未保留的更改无法察觉。"},
    {"Count_Load", "Reading %s of %s", "正在讀取 %s / %s", "正在读取 %s / %s"},
    {"Count_Check", "Checking the table %s of %s", "正在檢查 Policy 表 %s / %s", "正在检查 Policy 表 %s / %s"},
    {"Count_Reread", "Reading again %s of %s", "正在重新讀取 %s / %s", "正在重新读取 %s / %s"},
    {"Count_Send", "Sending changes %s of %s", "正在送出變更 %s / %s", "正在发送更改 %s / %s"},
    {"Count_Commit", "Committing %s of %s", "正在提交 %s / %s", "正在提交 %s / %s"},
    {"Count_Verify", "Reading back %s of %s", "正在讀回 %s / %s", "正在读回 %s / %s"},
    {"Reload_Cancelled", "Reload was cancelled. The table and its pending changes are as they were before.",
     "重新讀取已取消。Policy 表與尚未應用的變更維持原樣。", "重新读取已取消。Policy 表和尚未应用的更改保持原样。"},
    {"Apply_ReadBackOthers",
     "The router committed the changes and kept them, but reading back shows policies added or removed that this Apply "
     "did not ask for: the router's table was changed from elsewhere. The report lists them; Reload before the next "
     "Apply.",
     "路由器已提交並保留了變更，但讀回時發現有並非此次應用所新增或移除的 Policy：路由器的 Policy 表在別處被修改了。"
     "報告中列出了它們；下次應用前請先重新讀取。",
     "路由器已提交并保留了更改，但读回时发现有并非此次应用所新增或移除的 Policy：路由器的 Policy 表在别处被修改了。"
     "报告中列出了它们；下次应用前请先重新读取。"},
};

// Picks the column for a language number; any number other than the two Chinese ones falls back to
// the English text, so a row for language 7 would expect English.
const char* ExpectedText(const KeyTexts& row, int lang)
{
    switch (lang) {
    case LanguageTable::SimplifiedChinese: return row.simplified;
    case LanguageTable::TraditionalChinese: return row.traditional;
    default: return row.english;
    }
}

// Short tag used in row names, giving data rows such as "sc/Btn_OK"; numbers other than the two
// Chinese ones read as "en".
const char* LanguageName(int lang)
{
    switch (lang) {
    case LanguageTable::SimplifiedChinese: return "sc";
    case LanguageTable::TraditionalChinese: return "tc";
    default: return "en";
    }
}

// The three languages looped over by initTestCase and the data functions; each value is also an
// index into the embedded array, so each must lie in 0 to 2.
const std::array<int, 3> AllLanguages = {LanguageTable::English, LanguageTable::SimplifiedChinese,
                                         LanguageTable::TraditionalChinese};

// Entries hold the key joined straight to its bracketed value, as parseLines shows, so the bytes
// before the first '[' are the key: "Btn_OK[OK]" gives "Btn_OK".
QByteArray EntryKey(const QByteArray& entry)
{
    return entry.left(entry.indexOf('['));
}

} // namespace

// Data-driven QtTest cases; most read the shared embedded tables, while the parser, search,
// missing-file, reload and detection cases each build a fresh LanguageTable.
class TestLanguageTable : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot and fills embedded; the tests that read embedded rely on
    // it.
    void initTestCase();

    // Compare every key of every embedded file with its expected text, then check the raw layout
    // and key order of each file.
    void embeddedTexts_data();
    void embeddedTexts();
    void embeddedFileLayout_data();
    void embeddedFileLayout();
    // Check that prefix lookup reaches each key's own line, and the case, prefix and not-found
    // rules of lookup.
    void everyKeyFindsItsOwnLine_data();
    void everyKeyFindsItsOwnLine();
    void lookupRules_data();
    void lookupRules();
    void traditionalTitleKeepsTrailByte();

    // Feed hand-made bytes through LoadFromBytes to pin down the line parser and the value search.
    void parseLines_data();
    void parseLines();
    void valueSearch_data();
    void valueSearch();

    // Cover a failed load, a reload over a loaded file, and language detection.
    void missingFile_data();
    void missingFile();
    void reloadReplacesEntries();
    void detectLanguage_data();
    void detectLanguage();

private:
    // One table per language, indexed by the language number and filled by initTestCase; read by
    // the embedded-text, layout, shadowing, lookup and trail-byte tests.
    std::array<LanguageTable, 3> embedded;
};

void TestLanguageTable::initTestCase()
{
    // A failed load fails initTestCase, and QtTest then runs none of the other test functions, so
    // a missing embedded file shows up once rather than as hundreds of failed rows.
    for (int lang : AllLanguages)
        QVERIFY(embedded[lang].LoadLanguage(lang));
}

// Builds one row per language and key, three times the rows of ExpectedTexts, named like
// "tc/Btn_OK".
void TestLanguageTable::embeddedTexts_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("expected");
    for (int lang : AllLanguages) {
        // The expected text is decoded from UTF-8 here, so the comparison is on characters, not on
        // the bytes of each file's encoding.
        for (const KeyTexts& row : ExpectedTexts)
            QTest::addRow("%s/%s", LanguageName(lang), row.key)
                << lang << QByteArray(row.key) << QString::fromUtf8(ExpectedText(row, lang));
    }
}

void TestLanguageTable::embeddedTexts()
{
    QFETCH(int, lang);
    QFETCH(QByteArray, key);
    QFETCH(QString, expected);
    // GetUiText decodes the file's bytes for its language; a wrong decoding, or a value cut short
    // at a stray ']', shows up as a mismatch on that row.
    QCOMPARE(embedded[lang].GetUiText(key), expected);
}

// Names the embedded resource for each language and how that file spells the Frame0 key.
void TestLanguageTable::embeddedFileLayout_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("frame0Key");
    // The English file spells the key Frame0; the two Chinese files write FRAME0.
    QTest::newRow("en") << int(LanguageTable::English) << ":/lang/130" << QByteArray("Frame0");
    QTest::newRow("sc") << int(LanguageTable::SimplifiedChinese) << ":/lang/141" << QByteArray("FRAME0");
    QTest::newRow("tc") << int(LanguageTable::TraditionalChinese) << ":/lang/4" << QByteArray("FRAME0");
}

// The files open and close with their comment lines, end every line with
// CR LF, and hold the keys in the same order, spelled as each file spells them.
void TestLanguageTable::embeddedFileLayout()
{
    QFETCH(int, lang);
    QFETCH(QString, resource);
    QFETCH(QByteArray, frame0Key);

    QFile file(resource);
    // Reads the raw resource bytes, not the table, so the checks below see the file exactly as
    // embedded.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("; Language file for Brisel Configurator\r\n"));
    QVERIFY(bytes.endsWith("\r\n; END\r\n"));
    // Every LF must belong to a CR LF pair, and so must every CR: "a\r\nb\n" has two LFs but one
    // pair and fails this check, while "a\r\rb\r\n" passes it but fails the next.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    // Only the English file must be plain 7-bit bytes; the Chinese files carry double-byte text
    // with bytes of 0x80 and above.
    if (lang == LanguageTable::English)
        QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));

    // The expected order is the row order of ExpectedTexts, with only the Frame0 spelling swapped
    // for each file.
    QList<QByteArray> expectedKeys;
    for (const KeyTexts& row : ExpectedTexts)
        expectedKeys.append(qstrcmp(row.key, "Frame0") == 0 ? frame0Key : QByteArray(row.key));
    QList<QByteArray> keys;
    // Entries keep file order, so comparing the key lists catches a key that is added, dropped,
    // repeated, moved or spelled differently in any one file.
    for (const QByteArray& entry : embedded[lang].Entries())
        keys.append(EntryKey(entry));
    QCOMPARE(keys, expectedKeys);
}

void TestLanguageTable::everyKeyFindsItsOwnLine_data()
{
    QTest::addColumn<int>("lang");
    // One row per language, named "en", "sc" or "tc".
    for (int lang : AllLanguages)
        QTest::newRow(LanguageName(lang)) << lang;
}

// A key is looked up by prefix, first match in file order. A key placed after
// a shorter key that begins it (say "Load_OKAY" after "Load_OK") could never
// be found; this fails as soon as such a key is added.
void TestLanguageTable::everyKeyFindsItsOwnLine()
{
    QFETCH(int, lang);
    const QList<QByteArray>& entries = embedded[lang].Entries();
    QStringList shadowed;
    // Every entry is checked, duplicates included: a repeated key is shadowed by its first copy.
    for (qsizetype own = 0; own < entries.size(); ++own) {
        // Lookup ignores case, so shadowing is judged on upper-cased keys: "BTN_CLEAR" after
        // "btn_clearall" counts just as the mixed-case pair would.
        const QByteArray key = EntryKey(entries[own]).toUpper();
        qsizetype first = 0;
        // Stops at the first entry whose key begins with this key; the entry itself always
        // qualifies, so first never passes own and the loop always ends.
        while (!EntryKey(entries[first]).toUpper().startsWith(key))
            ++first;
        // An earlier match means lookup would return that entry's text instead: "Btn_Clear" placed
        // after "Btn_ClearAll" would read "Clear All".
        if (first != own)
            shadowed.append(QString::fromLatin1(EntryKey(entries[own]) + " by " + EntryKey(entries[first])));
    }
    // Collecting every shadowed pair before the comparison reports all of them in one failure
    // message.
    QCOMPARE(shadowed, QStringList());
}

// Rows for case-insensitive lookup, keys that begin other keys, shortened keys, keys that match
// nothing, and placeholders left as they stand.
void TestLanguageTable::lookupRules_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("expected");
    const int en = LanguageTable::English;
    const int sc = LanguageTable::SimplifiedChinese;
    const int tc = LanguageTable::TraditionalChinese;
    // Lookup ignores case both ways, so the same key in the code works whether a file writes
    // Frame0 or FRAME0.
    QTest::newRow("en: Frame1 finds FRAME1") << en << QByteArray("Frame1") << "Router Info";
    QTest::newRow("en: FRAME0 finds Frame0") << en << QByteArray("FRAME0") << "Quick Setting";
    QTest::newRow("sc: Frame0 finds FRAME0") << sc << QByteArray("Frame0") << QString::fromUtf8("快速设定");
    QTest::newRow("tc: Frame0 finds FRAME0") << tc << QByteArray("Frame0") << QString::fromUtf8("快速設定");
    QTest::newRow("en: all lower case") << en << QByteArray("btn_ok") << "OK";
    // Each of these keys begins a later key; it gets its own text because it stands first in the
    // file.
    QTest::newRow("en: Btn_Clear is not Btn_ClearAll") << en << QByteArray("Btn_Clear") << "Clear";
    QTest::newRow("en: Login is not Login_Info") << en << QByteArray("Login") << "Auto login...";
    QTest::newRow("en: Password_Err is not its _Title") << en << QByteArray("Password_Err") << "Incorrect password.";
    QTest::newRow("en: WAN_Port is not WAN_Ports") << en << QByteArray("WAN_Port") << "Network Interface";
    // A key that only begins an entry's key still matches it: "Btn_Clea" reaches Btn_Clear, the
    // first key that begins that way.
    QTest::newRow("en: shortened key takes first match") << en << QByteArray("Btn_Clea") << "Clear";
    // The answer is "####" when no entry's key begins with the searched key, even when a stored
    // key begins the searched one, as Btn_OK begins "Btn_OKAY".
    QTest::newRow("en: longer than any key") << en << QByteArray("Btn_OKAY") << "####";
    QTest::newRow("en: unknown key") << en << QByteArray("NoSuchKey") << "####";
    QTest::newRow("tc: unknown key") << tc << QByteArray("NoSuchKey") << "####";
    // Placeholders come back unformatted; callers fill in %d themselves.
    QTest::newRow("en: placeholder kept") << en << QByteArray("Page") << "Page %d";
    QTest::newRow("sc: placeholder kept") << sc << QByteArray("Page") << QString::fromUtf8("第 %d 页");
}

void TestLanguageTable::lookupRules()
{
    QFETCH(int, lang);
    QFETCH(QByteArray, key);
    QFETCH(QString, expected);
    // A copy taken before the lookup shows that GetUiText leaves the caller's key as it was, case
    // included, even though it compares without case.
    const QByteArray keyBefore = key;
    QCOMPARE(embedded[lang].GetUiText(key), expected);
    QCOMPARE(key, keyBefore);
}

// The Big5 title holds a character whose second byte is the code of "]".
void TestLanguageTable::traditionalTitleKeepsTrailByte()
{
    // GetText gives the raw file bytes of the value, before any decoding.
    const QByteArray title = embedded[LanguageTable::TraditionalChinese].GetText("MainTitle");
    // The raw title holds a ']' byte although its decoded text has none, so the value search did
    // not stop there.
    QVERIFY(title.contains(']'));
    // Reaching the version at the end shows that the value ran on to its real closing bracket.
    QVERIFY(title.endsWith(" 1.0.0"));
    // Decoding then yields the whole title, with the double-byte character in place.
    QCOMPARE(embedded[LanguageTable::TraditionalChinese].GetUiText("MainTitle"),
             QString::fromUtf8("Ostrand Brisel 設定小幫手 1.0.0"));
}

// Each row gives file bytes and the entries they must yield; an entry is the key joined straight
// to its bracketed value, with the blanks between them dropped.
void TestLanguageTable::parseLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("entries");
    using Entries = QList<QByteArray>;
    // 600 bytes, used below to build a line of 4 + 600 + 1 + 600 + 1 + 2 = 1208 bytes.
    const QByteArray longValue(600, 'x');

    // Any run of tabs between key and '[' is dropped from the entry.
    QTest::newRow("key, tabs, value") << QByteArray("Btn_OK\t\t\t\t\t[OK]\r\n") << Entries{"Btn_OK[OK]"};
    // Blanks and tabs before the key are skipped; blanks inside the brackets are kept.
    QTest::newRow("blanks before key and mixed blanks") << QByteArray(" \t Key1 \t  [a b]\r\n") << Entries{"Key1[a b]"};
    // Lines starting with ';' give no entry, even when they hold brackets, as the next row also
    // shows.
    QTest::newRow("comment lines") << QByteArray("; Language file for Brisel Configurator\r\n; END\r\n") << Entries{};
    // A one-character key such as "A" gives no entry.
    QTest::newRow("one-character key with value") << QByteArray("; [x]\r\nA [x]\r\n") << Entries{};
    // With no blank between the key and '[' the line gives no entry.
    QTest::newRow("key runs into value to line end") << QByteArray("Key1[a]\r\n") << Entries{};
    QTest::newRow("open bracket without close") << QByteArray("Key1 [abc\r\n") << Entries{};
    // The value starts at the last '[' of the line; nothing closes it here, so the earlier
    // complete "[a]" is not taken either.
    QTest::newRow("close bracket before last open") << QByteArray("Key1 [a] [b\r\n") << Entries{};
    // Starting from the last '[', "[b]" is the value and the "[a " before it is dropped.
    QTest::newRow("last open bracket starts value") << QByteArray("Key1 [a [b]\r\n") << Entries{"Key1[b]"};
    // Text after the closing bracket is dropped.
    QTest::newRow("text after closing bracket") << QByteArray("Key1 [a] tail\r\n") << Entries{"Key1[a]"};
    // A last line without CR LF, or one ending in a lone CR, is still read.
    QTest::newRow("last line without CR LF") << QByteArray("K1 [a]\r\nK2 [b]") << Entries{"K1[a]", "K2[b]"};
    QTest::newRow("file ends in a lone CR") << QByteArray("K1 [a]\r") << Entries{"K1[a]"};
    // A lone LF leaves both halves on one line, so key K1 takes the value after that line's last
    // '[', which is "b", and no K2 entry is made.
    QTest::newRow("bare LF is no line end") << QByteArray("K1 [a]\nK2 [b]\r\n") << Entries{"K1[b]"};
    // A CR that is not followed by LF ends the key like a blank, so "K1", CR, "[a]" still gives
    // K1[a].
    QTest::newRow("CR inside a line ends the key") << QByteArray("K1\r[a]\r\n") << Entries{"K1[a]"};
    // Non-ASCII bytes after the key end it and are skipped up to the '['; this table reads the
    // bytes as English, one byte to a character.
    QTest::newRow("double-byte text ends the key") << QByteArray("K1\xb3\x5d[a]\r\n") << Entries{"K1[a]"};
    // Both duplicates are kept in file order; lookup returns the first, "a".
    QTest::newRow("duplicate key gives two entries") << QByteArray("K1 [a]\r\nK1 [b]\r\n") << Entries{"K1[a]", "K1[b]"};
    // An empty file, or one holding only line ends and blanks, gives no entries.
    QTest::newRow("empty file") << QByteArray() << Entries{};
    QTest::newRow("only line ends and blanks") << QByteArray("\r\n\r\n \t \r\n") << Entries{};
    // A key with no bracket at the end of the file gives no entry and leaves the line before it
    // intact.
    QTest::newRow("key alone at end of file") << QByteArray("K1 [a]\r\nKey") << Entries{"K1[a]"};
    // The 1208-byte line yields its whole 600-byte value, and the next line is still read as its
    // own entry.
    QTest::newRow("line over 503 bytes is read whole")
        << QByteArray("Long" + QByteArray(600, ' ') + "[" + longValue + "]\r\nNext [n]\r\n")
        << Entries{"Long[" + longValue + "]", "Next[n]"};
}

void TestLanguageTable::parseLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, entries);
    LanguageTable table;
    // Entries are compared exactly, so order, count and the joined form all matter; English makes
    // every byte one character.
    table.LoadFromBytes(LanguageTable::English, file);
    QCOMPARE(table.Entries(), entries);
}

void TestLanguageTable::valueSearch_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    // Every row's key is the first two bytes of its file.
    const int en = LanguageTable::English;
    const int sc = LanguageTable::SimplifiedChinese;
    const int tc = LanguageTable::TraditionalChinese;
    // Big5 "設" is B3 5D: its second byte is the code of "]".
    QTest::newRow("tc: 0x5D second byte inside value") << tc
                                                       << QByteArray("T1 [\xb3\x5d"
                                                                     "\xa9\x77]\r\n")
                                                       << QByteArray("\xb3\x5d"
                                                                     "\xa9\x77");
    // The same pair placed just before the closing bracket also stays whole.
    QTest::newRow("tc: 0x5D second byte before close")
        << tc << QByteArray("T1 [a\xb3\x5d]\r\n") << QByteArray("a\xb3\x5d");
    // The same bytes in the English table are single characters, so the 5D byte closes the value
    // after its first byte.
    QTest::newRow("en: single-byte file stops at 0x5D") << en
                                                        << QByteArray("T1 [\xb3\x5d"
                                                                      "\xa9\x77]\r\n")
                                                        << QByteArray("\xb3");
    // A simplified value of two double-byte characters comes back byte for byte.
    QTest::newRow("sc: GB2312 value") << sc << QByteArray("S1 [\xc9\xe8\xb6\xa8]\r\n")
                                      << QByteArray("\xc9\xe8\xb6\xa8");
    // A lead byte just before the closing bracket would pair with it, yet the search stops at the
    // end of the entry: the value is "ab" followed by the lead byte.
    QTest::newRow("tc: lone lead byte before close") << tc << QByteArray("T1 [ab\xb3]\r\n") << QByteArray("ab\xb3");
    // The same holds with no line end after the bracket, at the very end of the file.
    QTest::newRow("sc: lone lead byte at end of file") << sc << QByteArray("S1 [ab\xc9]") << QByteArray("ab\xc9");
    // A value made of just a lead byte still gives that byte.
    QTest::newRow("sc: lead byte as last value byte") << sc << QByteArray("S1 [\xc9]\r\n") << QByteArray("\xc9");
    // The first ']' after '[' ends the value, so "a]b]" gives "a".
    QTest::newRow("first close bracket ends value") << en << QByteArray("K1 [a]b]\r\n") << QByteArray("a");
    // An empty value gives an empty array, which the test keeps apart from the "####" returned for
    // a key that is not found.
    QTest::newRow("empty value") << en << QByteArray("K1 []\r\n") << QByteArray("");
}

// The value is cut at the first "]" after the "[", searched character by
// character in the file's encoding, and never beyond the entry.
void TestLanguageTable::valueSearch()
{
    QFETCH(int, lang);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    LanguageTable table;
    // The language number sets how the bytes are read, one or two bytes to a character.
    table.LoadFromBytes(lang, file);
    // file.left(2) is the row's key, "T1", "S1" or "K1".
    QCOMPARE(table.GetText(file.left(2)), expected);
}

void TestLanguageTable::missingFile_data()
{
    QTest::addColumn<QString>("resourcePrefix");
    QTest::addColumn<int>("lang");
    // Either a prefix under which no resource exists, or a language number with no file under the
    // real prefix, makes the load fail.
    QTest::newRow("no resource under the prefix") << ":/missing/" << int(LanguageTable::English);
    QTest::newRow("unknown language number") << ":/lang/" << 3;
}

// With no language file every text reads "####" and the caller is told.
void TestLanguageTable::missingFile()
{
    QFETCH(QString, resourcePrefix);
    QFETCH(int, lang);
    LanguageTable table;
    // A table that has never loaded already answers "####".
    QCOMPARE(table.GetText("MainTitle"), QByteArray("####"));
    // The prefix is set before LoadLanguage, so the load searches under it.
    table.SetResourcePrefix(resourcePrefix);
    // The load reports failure and leaves the table empty, so both the raw and the decoded lookups
    // give "####".
    QCOMPARE(table.LoadLanguage(lang), false);
    QCOMPARE(table.Entries().size(), 0);
    QCOMPARE(table.GetText("MainTitle"), QByteArray("####"));
    QCOMPARE(table.GetUiText("Btn_OK"), QString("####"));
}

// Loading again replaces the entries; a language number without a file keeps
// the file loaded before, and its encoding.
void TestLanguageTable::reloadReplacesEntries()
{
    // Key count of one file, the same for all three.
    const qsizetype keyCount = std::size(ExpectedTexts);
    LanguageTable table;
    // Loading Traditional over English must replace the entries, so the count stays at one file's
    // keys rather than doubling.
    QVERIFY(table.LoadLanguage(LanguageTable::English));
    QVERIFY(table.LoadLanguage(LanguageTable::TraditionalChinese));
    QCOMPARE(table.Entries().size(), keyCount);
    // Texts now come from the Traditional file and decode in its encoding.
    QCOMPARE(table.GetUiText("Btn_OK"), QString::fromUtf8("確定"));

    // Language 7 has no file, yet LoadLanguage returns true here and language() takes the new
    // number.
    QVERIFY(table.LoadLanguage(7));
    QCOMPARE(table.language(), 7);
    QCOMPARE(table.Entries().size(), keyCount);
    // Texts still decode as Traditional Chinese, so the kept file's encoding stays with it and
    // does not follow the number 7.
    QCOMPARE(table.GetUiText("Btn_OK"), QString::fromUtf8("確定"));
}

// Rows map a system language text to the chosen language: "0804" gives Simplified, "0404"
// Traditional, and anything else English.
void TestLanguageTable::detectLanguage_data()
{
    QTest::addColumn<QByteArray>("systemLanguageId");
    QTest::addColumn<int>("lang");
    QTest::newRow("0804") << QByteArray("0804") << int(LanguageTable::SimplifiedChinese);
    QTest::newRow("0404") << QByteArray("0404") << int(LanguageTable::TraditionalChinese);
    QTest::newRow("0409") << QByteArray("0409") << int(LanguageTable::English);
    QTest::newRow("0411") << QByteArray("0411") << int(LanguageTable::English);
    QTest::newRow("empty") << QByteArray() << int(LanguageTable::English);
    // With both present, "0804" wins even when it comes second.
    QTest::newRow("0804 after 0404") << QByteArray("04040804") << int(LanguageTable::SimplifiedChinese);
    // The four digits may sit anywhere in a longer text.
    QTest::newRow("0404 inside longer text") << QByteArray("00000404") << int(LanguageTable::TraditionalChinese);
    // Three digits do not match "0804", so English is chosen.
    QTest::newRow("three digits") << QByteArray("804") << int(LanguageTable::English);
}

void TestLanguageTable::detectLanguage()
{
    QFETCH(QByteArray, systemLanguageId);
    QFETCH(int, lang);
    LanguageTable table;
    // The table starts as Traditional Chinese with no entries, so the rows expecting English show
    // that detection sets the language rather than keeping the earlier one.
    table.LoadFromBytes(LanguageTable::TraditionalChinese, {});
    table.DetectLanguage(systemLanguageId);
    QCOMPARE(table.language(), lang);
}

// Runs the test class with a core application only, since no widgets are needed; the .moc include
// supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestLanguageTable)
#include "tst_languagetable.moc"
