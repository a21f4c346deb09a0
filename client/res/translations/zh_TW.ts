<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en_US">
<context>
    <name>DropHighlight</name>
    <message>
        <source>Drop to send to the phone&apos;s downloads</source>
        <translation>放開即可傳送到手機的下載資料夾</translation>
    </message>
</context>
<context>
    <name>FileProgressPanel</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1% (%2 more waiting)</source>
        <translation>%1%（還有 %2 個等待中）</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
</context>
<context>
    <name>FileSendControl</name>
    <message>
        <source>%1 is not a file; only files can be sent to the phone</source>
        <translation>%1 不是檔案，只能向手機傳送檔案</translation>
    </message>
    <message>
        <source>The phone is not connected; %1 was not sent</source>
        <translation>手機未連線，%1 未傳送</translation>
    </message>
    <message>
        <source>This phone does not take files; nothing was sent</source>
        <translation>此手機不接收檔案，未傳送任何內容</translation>
    </message>
    <message>
        <source>The name of %1 is too long for the phone</source>
        <translation>%1 的名稱對手機來說太長</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>無法讀取 %1：%2</translation>
    </message>
    <message>
        <source>%1 could not be read to the end; it was not sent</source>
        <translation>%1 無法完整讀取，未傳送</translation>
    </message>
    <message>
        <source>Sent %1 to the phone</source>
        <translation>已將 %1 傳送到手機</translation>
    </message>
    <message>
        <source>Sent %1 to the phone as %2</source>
        <translation>已將 %1 以 %2 傳送到手機</translation>
    </message>
    <message>
        <source>The phone refused the name %1: %2</source>
        <translation>手機拒絕了名稱 %1：%2</translation>
    </message>
    <message>
        <source>%1 is larger than the phone takes: %2</source>
        <translation>%1 超過了手機可接收的大小：%2</translation>
    </message>
    <message>
        <source>The phone is receiving another file; %1 was not sent</source>
        <translation>手機正在接收另一個檔案，%1 未傳送</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: %2</source>
        <translation>傳送 %1 時中斷：%2</translation>
    </message>
    <message>
        <source>The phone has no room for %1: %2</source>
        <translation>手機沒有空間存放 %1：%2</translation>
    </message>
    <message>
        <source>The phone refused %1: %2</source>
        <translation>手機拒絕了 %1：%2</translation>
    </message>
    <message>
        <source>Sending %1 was cancelled</source>
        <translation>已取消傳送 %1</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: the connection to the phone was lost</source>
        <translation>傳送 %1 時中斷：與手機的連線已中斷</translation>
    </message>
</context>
<context>
    <name>GroupController</name>
    <message>
        <source>Temporary grouping</source>
        <translation>臨時分組</translation>
    </message>
    <message>
        <source>Save group</source>
        <translation>儲存分組</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>The devices could not be opened.</source>
        <translation>無法開啟這些裝置。</translation>
    </message>
    <message>
        <source>The group could not be opened: %1</source>
        <translation>無法開啟分組：%1</translation>
    </message>
    <message>
        <source>The main control device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>主控裝置 %1 將在 %2 分鐘後到期，這會影響群控操作。是否續費？</translation>
    </message>
    <message>
        <source>The controlled device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>受控裝置 %1 將在 %2 分鐘後到期，這會影響群控操作。是否續費？</translation>
    </message>
    <message>
        <source>The master has expired for recycling, shall I reassign the master for you and start again?</source>
        <translation>主控裝置已到期並被回收，是否為您重新指定主控裝置並重新開始？</translation>
    </message>
    <message>
        <source>Expired device (%1) removed</source>
        <translation>已移除到期裝置（%1）</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKeyEditor</name>
    <message>
        <source>Add Button Notes</source>
        <translation>新增按鍵備註</translation>
    </message>
    <message>
        <source>Mouse Sensitivity</source>
        <translation>滑鼠靈敏度</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
</context>
<context>
    <name>KaMainWindow</name>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>無法驗證此更新，因此未安裝任何內容。</translation>
    </message>
</context>
<context>
    <name>KaMainWindowJsApi</name>
    <message>
        <source>Temporary grouping</source>
        <translation>臨時分組</translation>
    </message>
</context>
<context>
    <name>KaMaskTipsDialog</name>
    <message>
        <source>Hints</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
</context>
<context>
    <name>KaUpdateDialog</name>
    <message>
        <source>Downloading the new version, please wait...</source>
        <translation>正在下載新版本，請稍候...</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>The new version is ready, install now?</source>
        <translation>新版本已準備就緒，是否立即安裝？</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>立即安裝</translation>
    </message>
    <message>
        <source>Installation is automatic when closing the app</source>
        <translation>關閉應用程式時自動安裝</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>無法驗證此更新，因此未安裝任何內容。</translation>
    </message>
    <message>
        <source>The update could not be downloaded.</source>
        <translation>無法下載此更新。</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2, so nothing was installed.</source>
        <translation>版本 %1 不比已安裝的版本 %2 新，因此未安裝任何內容。</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 / %2，%3/秒</translation>
    </message>
    <message>
        <source>%1, %2/s</source>
        <translation>%1，%2/秒</translation>
    </message>
</context>
<context>
    <name>KeyMapMode</name>
    <message>
        <source>Tutorial</source>
        <translation>教學</translation>
    </message>
    <message>
        <source>Upload scheme</source>
        <translation>上傳方案</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>The current layout is not saved yet. Do you want to save the current keyboard layout</source>
        <translation>目前配置尚未儲存。是否儲存目前的鍵盤配置</translation>
    </message>
    <message>
        <source>The tutorial is not available</source>
        <translation>教學暫時無法使用</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Key mapping on</source>
        <translation>按鍵映射已開啟</translation>
    </message>
    <message>
        <source>Key mapping off</source>
        <translation>按鍵映射已關閉</translation>
    </message>
</context>
<context>
    <name>KeyboardMapEditor</name>
    <message>
        <source>Add scheme</source>
        <translation>新增方案</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <source>Key Preset</source>
        <translation>按鍵預設</translation>
    </message>
    <message>
        <source>Please Select Auxiliary Key</source>
        <translation>請選擇輔助按鍵</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>點擊</translation>
    </message>
    <message>
        <source>keyboard walking</source>
        <translation>鍵盤行走</translation>
    </message>
    <message>
        <source>crosshair</source>
        <translation>準星</translation>
    </message>
    <message>
        <source>Key prompts</source>
        <translation>按鍵提示</translation>
    </message>
    <message>
        <source>Button transparency</source>
        <translation>按鍵透明度</translation>
    </message>
    <message>
        <source>Key size</source>
        <translation>按鍵大小</translation>
    </message>
    <message>
        <source>Key settings</source>
        <translation>按鍵設定</translation>
    </message>
    <message>
        <source>Show buttons when entering the game</source>
        <translation>進入遊戲時顯示按鍵</translation>
    </message>
    <message>
        <source>Show notes when entering the game</source>
        <translation>進入遊戲時顯示備註</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重設</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重新命名</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>Create a copy</source>
        <translation>建立副本</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Not using the scheme</source>
        <translation>不使用方案</translation>
    </message>
    <message>
        <source>The sharing code has copied successfully</source>
        <translation>分享碼已複製</translation>
    </message>
    <message>
        <source>The sharing code is %1, and can be sent to your friend to be uploaded for use</source>
        <translation>分享碼為 %1，可傳送給好友上傳使用</translation>
    </message>
    <message>
        <source>Some keys of this scheme could not be read and were left out</source>
        <translation>此方案的部分按鍵無法讀取，已略過</translation>
    </message>
</context>
<context>
    <name>KeyboardMapMgr</name>
    <message>
        <source>This Key Binding is Already in Use</source>
        <translation>此按鍵已被使用</translation>
    </message>
    <message>
        <source>The scheme could not be saved on this computer</source>
        <translation>無法在這台電腦上儲存方案</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>The scheme was kept on this computer but not saved on the service: %1</source>
        <translation>方案已保留在這台電腦上，但未儲存到服務：%1</translation>
    </message>
</context>
<context>
    <name>LoadingPage</name>
    <message>
        <source>Initialising</source>
        <translation>正在初始化</translation>
    </message>
</context>
<context>
    <name>MacroControl</name>
    <message>
        <source>Recording a macro (Ctrl+Alt+M stops)</source>
        <translation>正在錄製巨集（Ctrl+Alt+M 停止）</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>沒有錄製任何內容</translation>
    </message>
    <message>
        <source>The macro could not be saved</source>
        <translation>無法儲存巨集</translation>
    </message>
    <message>
        <source>Macro &quot;%1&quot; saved</source>
        <translation>巨集「%1」已儲存</translation>
    </message>
    <message>
        <source>Macros need a running stream</source>
        <translation>巨集需要正在執行的畫面</translation>
    </message>
    <message>
        <source>Save the macro</source>
        <translation>儲存巨集</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>The macro could not be played</source>
        <translation>無法播放巨集</translation>
    </message>
    <message>
        <source>Macro %1</source>
        <translation>巨集 %1</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; (Esc or any input stops)</source>
        <translation>正在播放「%1」（Esc 或任何輸入停止）</translation>
    </message>
    <message>
        <source>Stop the macro (Ctrl+Alt+M)</source>
        <translation>停止錄製巨集（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>錄製巨集（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Stop the replay (Esc)</source>
        <translation>停止播放（Esc）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放巨集（Ctrl+Alt+P）</translation>
    </message>
</context>
<context>
    <name>MacroPlayDialog</name>
    <message>
        <source>Loop until stopped</source>
        <translation>循環直到停止</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>播放巨集</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>巨集</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>次數</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
</context>
<context>
    <name>MainController</name>
    <message>
        <source>Volume up</source>
        <translation>音量增加</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量減少</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新啟動</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>主畫面</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>選單</translation>
    </message>
    <message>
        <source>%1 (could not connect)</source>
        <translation>%1（無法連線）</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>靜音</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>錄製巨集（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放巨集（Ctrl+Alt+P）</translation>
    </message>
</context>
<context>
    <name>DeviceSound</name>
    <message>
        <source>Mute sound</source>
        <translation>靜音</translation>
    </message>
    <message>
        <source>Turn sound on</source>
        <translation>開啟聲音</translation>
    </message>
    <message>
        <source>No audio output: sound is off</source>
        <translation>沒有音訊輸出：聲音已關閉</translation>
    </message>
</context>
<context>
    <name>MenuBar</name>
    <message>
        <source>Home page</source>
        <translation>主畫面</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>音量增加</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量減少</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>螢幕截圖</translation>
    </message>
    <message>
        <source>Screen Rotate</source>
        <translation>螢幕旋轉</translation>
    </message>
    <message>
        <source>Key editing</source>
        <translation>按鍵編輯</translation>
    </message>
    <message>
        <source>Apply Key Binding with One Click</source>
        <translation>一鍵套用按鍵對應</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>靜音</translation>
    </message>
    <message>
        <source>Record screen (Ctrl+Alt+R)</source>
        <translation>螢幕錄影 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Stop recording (Ctrl+Alt+R)</source>
        <translation>停止錄影 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>錄製巨集（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放巨集（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>播放巨集（Ctrl+Alt+P）</translation>
        <source>Key mapping is on: switch it off (Ctrl+Alt+K)</source>
        <translation>按鍵映射已開啟：點擊關閉 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Key mapping is off: switch it on (Ctrl+Alt+K)</source>
        <translation>按鍵映射已關閉：點擊開啟 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Keyboard shortcuts (F1)</source>
        <translation>鍵盤快速鍵 (F1)</translation>
    </message>
    <message>
        <source>More functions</source>
        <translation>更多功能</translation>
    </message>
</context>
<context>
    <name>RecordingControl</name>
    <message>
        <source>Recording needs a running stream</source>
        <translation>錄影需要正在播放的畫面</translation>
    </message>
    <message>
        <source>The recording failed: %1</source>
        <translation>錄影失敗：%1</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>沒有錄到任何內容</translation>
    </message>
    <message>
        <source>Recording saved to %1</source>
        <translation>錄影已儲存至 %1</translation>
    </message>
    <message>
        <source>Screen recording %1</source>
        <translation>螢幕錄影 %1</translation>
    </message>
</context>
<context>
    <name>ReconnectWidget</name>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>正在重新連線…</translation>
    </message>
    <message>
        <source>Connection lost %1 s ago</source>
        <translation>連線已中斷 %1 秒</translation>
    </message>
    <message>
        <source>The device could not be reached</source>
        <translation>無法連線到此裝置</translation>
    </message>
    <message>
        <source>Check the network connection, then try again.</source>
        <translation>請檢查網路連線，然後重試。</translation>
    </message>
</context>
<context>
    <name>RemoveDeviceDialog</name>
    <message>
        <source>Are you sure to remove the device from the group?</source>
        <translation>確定要將此裝置移出分組嗎？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
</context>
<context>
    <name>SaveGroupDialog</name>
    <message>
        <source>Change the name</source>
        <translation>修改名稱</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>分組名稱</translation>
    </message>
    <message>
        <source>Please enter group name</source>
        <translation>請輸入分組名稱</translation>
    </message>
    <message>
        <source>This is a temporary group. Do you want to save this group?</source>
        <translation>這是一個臨時分組。是否儲存此分組？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>The name length should be greater than one character and less than 50 characters</source>
        <translation>名稱長度應大於 1 個字元且小於 50 個字元</translation>
    </message>
    <message>
        <source>The group name cannot be only spaces</source>
        <translation>分組名稱不能只包含空格</translation>
    </message>
</context>
<context>
    <name>SchemeFormat</name>
    <message>
        <source>This scheme is too large: a scheme holds at most %1 keys, with key names of up to %2 and notes of up to %3 characters</source>
        <translation>此方案過大：一個方案最多包含 %1 個按鍵，按鍵名稱最多 %2 個字元，備註最多 %3 個字元</translation>
    </message>
</context>
<context>
    <name>ShareConfigDlg</name>
    <message>
        <source>Upload keyboard layout</source>
        <translation>上傳鍵盤配置</translation>
    </message>
    <message>
        <source>Hints</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Enter your scheme sharing code</source>
        <translation>請輸入方案分享碼</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
</context>
<context>
    <name>SingleController</name>
    <message>
        <source>The service sent no connection for this device</source>
        <translation>服務未傳回此裝置的連線資訊</translation>
    </message>
</context>
<context>
    <name>StatsOverlay</name>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>received %1 fps  %2 kbit/s</source>
        <translation>接收 %1 fps  %2 kbit/s</translation>
    </message>
    <message>
        <source>painted  %1 fps</source>
        <translation>繪製 %1 fps</translation>
    </message>
    <message>
        <source>round trip %1 ms  lag %2 ms</source>
        <translation>往返 %1 ms  落後 %2 ms</translation>
    </message>
    <message>
        <source>device target %1 kbit/s</source>
        <translation>裝置目標碼率 %1 kbit/s</translation>
    </message>
    <message>
        <source>link %1 kbit/s  queue %2 ms  unsent %3 KiB</source>
        <translation>鏈路 %1 kbit/s  排隊 %2 ms  未傳送 %3 KiB</translation>
    </message>
    <message>
        <source>input to frame %1</source>
        <translation>輸入到畫面 %1</translation>
    </message>
    <message>
        <source>decode %1 ms  convert %2 ms</source>
        <translation>解碼 %1 ms  轉換 %2 ms</translation>
    </message>
    <message>
        <source>level %1  %2x%3</source>
        <translation>等級 %1  %2x%3</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>reconnections %1</source>
        <translation>重新連線 %1 次</translation>
    </message>
</context>
<context>
    <name>StandbyWidget</name>
    <message>
        <source>Not operating for a long time, has entered standby mode</source>
        <translation>長時間未操作，已進入待機模式</translation>
    </message>
    <message>
        <source>(standby mode can reduce traffic consumption, and applications within the device will continue to run)</source>
        <translation>（待機模式可減少流量消耗，裝置內的應用程式將繼續執行）</translation>
    </message>
    <message>
        <source>Resume use</source>
        <translation>恢復使用</translation>
    </message>
    <message>
        <source>Exit device</source>
        <translation>退出裝置</translation>
    </message>
    <message>
        <source>(After exiting the device, the application within the device will continue to run)</source>
        <translation>（退出裝置後，裝置內的應用程式將繼續執行）</translation>
    </message>
</context>
<context>
    <name>SubControlPage</name>
    <message>
        <source>50/page</source>
        <translation>50筆/頁</translation>
    </message>
    <message>
        <source>Total %1</source>
        <translation>共 %1 台</translation>
    </message>
    <message>
        <source>Group control need to be more than 2 devices</source>
        <translation>群控需要 2 台以上裝置</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>下一頁</translation>
    </message>
</context>
<context>
    <name>SubController</name>
    <message>
        <source>%1d %2h %3min %4s</source>
        <translation>%1天 %2小時 %3分 %4秒</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>包月</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>按週</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>按天</translation>
    </message>
    <message>
        <source>Hourly</source>
        <translation>按小時</translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>包年</translation>
    </message>
    <message>
        <source>Trial</source>
        <translation>試用</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>免費</translation>
    </message>
    <message>
        <source>Set as master</source>
        <translation>設為主控</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新啟動</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Single control</source>
        <translation>單控</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在連線</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已連線</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>正在重新連線</translation>
    </message>
    <message>
        <source>No new picture</source>
        <translation>沒有新畫面</translation>
    </message>
    <message>
        <source>Could not connect</source>
        <translation>無法連線</translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation>剩餘時間</translation>
    </message>
</context>
<context>
    <name>ScreenCapture</name>
    <message>
        <source>Save File</source>
        <translation>儲存檔案</translation>
    </message>
    <message>
        <source>Image(*.jpg *.png)</source>
        <translation>圖片(*.jpg *.png)</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>截圖已儲存：%1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved</source>
        <translation>無法儲存截圖</translation>
    </message>
    <message>
        <source>Screenshot %1</source>
        <translation>截圖 %1</translation>
    </message>
</context>
<context>
    <name>GroupFileSend</name>
    <message>
        <source>removed from the group</source>
        <translation>已從群組中移除</translation>
    </message>
    <message>
        <source>Files are still being sent to the group; drop again when they are done</source>
        <translation>檔案仍在傳送到群組；完成後再拖放</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>not connected, or it takes no files</source>
        <translation>未連線，或不接收檔案</translation>
    </message>
    <message>
        <source>the name of %1 is too long for the phone</source>
        <translation>%1 的名稱對手機來說太長</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>無法讀取 %1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 個檔案</translation>
    </message>
    <message>
        <source>Sent %1 to %2 of %3 devices</source>
        <translation>已將 %1 傳送到 %2/%3 台裝置</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>還有 %1 台</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Show this list of keyboard shortcuts</source>
        <translation>顯示本快速鍵清單</translation>
    </message>
    <message>
        <source>Full screen on and off</source>
        <translation>進入或退出全螢幕</translation>
    </message>
    <message>
        <source>Take a screenshot</source>
        <translation>截圖</translation>
    </message>
    <message>
        <source>Start and stop recording the screen</source>
        <translation>開始或停止錄影</translation>
    </message>
    <message>
        <source>Show and hide the stream statistics</source>
        <translation>顯示或隱藏串流統計</translation>
    </message>
    <message>
        <source>Paste the computer's clipboard text on the phone</source>
        <translation>把電腦剪貼簿的文字貼到手機</translation>
    </message>
    <message>
        <source>Switch key mapping off and on</source>
        <translation>關閉或開啟按鍵映射</translation>
    </message>
    <message>
        <source>Record a macro, and stop recording</source>
        <translation>錄製巨集，再次按下停止錄製</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>播放巨集</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>鍵盤快速鍵</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>KaTitleBarBase</name>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximise</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKey</name>
    <message>
        <source>Delete the key</source>
        <translation>刪除按鍵</translation>
    </message>
    <message>
        <source>Add a note</source>
        <translation>新增備註</translation>
    </message>
</context>
</TS>
