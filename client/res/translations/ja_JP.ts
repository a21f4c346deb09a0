<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>DropHighlight</name>
    <message>
        <source>Drop to send to the phone&apos;s downloads</source>
        <translation>ドロップしてスマホのダウンロードに送信</translation>
    </message>
</context>
<context>
    <name>FileProgressPanel</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>%1% (%2 more waiting)</source>
        <translation>%1%（あと %2 件待機中）</translation>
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
        <translation>%1 はファイルではありません。スマートフォンに送れるのはファイルだけです</translation>
    </message>
    <message>
        <source>The phone is not connected; %1 was not sent</source>
        <translation>スマートフォンが接続されていないため、%1 は送信されませんでした</translation>
    </message>
    <message>
        <source>This phone does not take files; nothing was sent</source>
        <translation>このスマートフォンはファイルを受け取れません。何も送信されませんでした</translation>
    </message>
    <message>
        <source>The name of %1 is too long for the phone</source>
        <translation>%1 の名前はスマートフォンには長すぎます</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>%1 could not be read to the end; it was not sent</source>
        <translation>%1 を最後まで読み込めなかったため、送信されませんでした</translation>
    </message>
    <message>
        <source>Sent %1 to the phone</source>
        <translation>%1 をスマートフォンに送信しました</translation>
    </message>
    <message>
        <source>Sent %1 to the phone as %2</source>
        <translation>%1 を %2 としてスマートフォンに送信しました</translation>
    </message>
    <message>
        <source>The phone refused the name %1: %2</source>
        <translation>スマートフォンが名前 %1 を拒否しました: %2</translation>
    </message>
    <message>
        <source>%1 is larger than the phone takes: %2</source>
        <translation>%1 はスマートフォンが受け取れるサイズを超えています: %2</translation>
    </message>
    <message>
        <source>The phone is receiving another file; %1 was not sent</source>
        <translation>スマートフォンは別のファイルを受信中のため、%1 は送信されませんでした</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: %2</source>
        <translation>%1 の送信が中断されました: %2</translation>
    </message>
    <message>
        <source>The phone has no room for %1: %2</source>
        <translation>スマートフォンに %1 を保存する空きがありません: %2</translation>
    </message>
    <message>
        <source>The phone refused %1: %2</source>
        <translation>スマートフォンが %1 を拒否しました: %2</translation>
    </message>
    <message>
        <source>Sending %1 was cancelled</source>
        <translation>%1 の送信をキャンセルしました</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: the connection to the phone was lost</source>
        <translation>%1 の送信が中断されました: スマートフォンとの接続が切れました</translation>
    </message>
</context>
<context>
    <name>GroupController</name>
    <message>
        <source>Temporary grouping</source>
        <translation>一時グループ</translation>
    </message>
    <message>
        <source>Save group</source>
        <translation>グループを保存</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>The devices could not be opened.</source>
        <translation>デバイスを開けませんでした。</translation>
    </message>
    <message>
        <source>The group could not be opened: %1</source>
        <translation>グループを開けませんでした：%1</translation>
    </message>
    <message>
        <source>The main control device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>メイン操作デバイス %1 はあと %2 分で期限切れになり、グループ操作に影響します。更新しますか？</translation>
    </message>
    <message>
        <source>The controlled device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>操作対象のデバイス %1 はあと %2 分で期限切れになり、グループ操作に影響します。更新しますか？</translation>
    </message>
    <message>
        <source>The master has expired for recycling, shall I reassign the master for you and start again?</source>
        <translation>メイン操作デバイスは期限切れで回収されました。メイン操作デバイスを割り当て直してやり直しますか？</translation>
    </message>
    <message>
        <source>Expired device (%1) removed</source>
        <translation>期限切れのデバイス（%1）を削除しました</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKeyEditor</name>
    <message>
        <source>Add Button Notes</source>
        <translation>ボタンのメモを追加</translation>
    </message>
    <message>
        <source>Mouse Sensitivity</source>
        <translation>マウス感度</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>更新を検証できなかったため、何もインストールされませんでした。</translation>
    </message>
</context>
<context>
    <name>KaMainWindowJsApi</name>
    <message>
        <source>Temporary grouping</source>
        <translation>一時グループ</translation>
    </message>
</context>
<context>
    <name>KaMaskTipsDialog</name>
    <message>
        <source>Hints</source>
        <translation>ヒント</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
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
        <translation>新しいバージョンをダウンロードしています。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>The new version is ready, install now?</source>
        <translation>新しいバージョンの準備ができました。今すぐインストールしますか？</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>今すぐインストール</translation>
    </message>
    <message>
        <source>Installation is automatic when closing the app</source>
        <translation>アプリを閉じると自動的にインストールされます</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>更新を検証できなかったため、何もインストールされませんでした。</translation>
    </message>
    <message>
        <source>The update could not be downloaded.</source>
        <translation>更新をダウンロードできませんでした。</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2, so nothing was installed.</source>
        <translation>バージョン %1 はインストール済みのバージョン %2 より新しくないため、何もインストールされませんでした。</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 / %2、%3/秒</translation>
    </message>
    <message>
        <source>%1, %2/s</source>
        <translation>%1、%2/秒</translation>
    </message>
</context>
<context>
    <name>KeyMapMode</name>
    <message>
        <source>Tutorial</source>
        <translation>チュートリアル</translation>
    </message>
    <message>
        <source>Upload scheme</source>
        <translation>スキームをアップロード</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>The current layout is not saved yet. Do you want to save the current keyboard layout</source>
        <translation>現在のレイアウトはまだ保存されていません。現在のキーボードレイアウトを保存しますか</translation>
    </message>
    <message>
        <source>The tutorial is not available</source>
        <translation>チュートリアルは利用できません</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>操作が完了しました</translation>
    </message>
    <message>
        <source>Key mapping on</source>
        <translation>キーマッピング オン</translation>
    </message>
    <message>
        <source>Key mapping off</source>
        <translation>キーマッピング オフ</translation>
    </message>
</context>
<context>
    <name>KeyboardMapEditor</name>
    <message>
        <source>Add scheme</source>
        <translation>スキームを追加</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Key Preset</source>
        <translation>キーのプリセット</translation>
    </message>
    <message>
        <source>Please Select Auxiliary Key</source>
        <translation>補助キーを選択してください</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>クリック</translation>
    </message>
    <message>
        <source>keyboard walking</source>
        <translation>キーボード移動</translation>
    </message>
    <message>
        <source>crosshair</source>
        <translation>照準</translation>
    </message>
    <message>
        <source>Key prompts</source>
        <translation>キーの表示</translation>
    </message>
    <message>
        <source>Button transparency</source>
        <translation>ボタンの透明度</translation>
    </message>
    <message>
        <source>Key size</source>
        <translation>キーのサイズ</translation>
    </message>
    <message>
        <source>Key settings</source>
        <translation>キーの設定</translation>
    </message>
    <message>
        <source>Show buttons when entering the game</source>
        <translation>ゲーム開始時にボタンを表示</translation>
    </message>
    <message>
        <source>Show notes when entering the game</source>
        <translation>ゲーム開始時にメモを表示</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>Create a copy</source>
        <translation>コピーを作成</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Not using the scheme</source>
        <translation>スキームを使用しない</translation>
    </message>
    <message>
        <source>The sharing code has copied successfully</source>
        <translation>共有コードをコピーしました</translation>
    </message>
    <message>
        <source>The sharing code is %1, and can be sent to your friend to be uploaded for use</source>
        <translation>共有コードは %1 です。友だちに送ると、アップロードして使ってもらえます</translation>
    </message>
    <message>
        <source>Some keys of this scheme could not be read and were left out</source>
        <translation>このスキームの一部のキーは読み取れなかったため、省略しました</translation>
    </message>
</context>
<context>
    <name>KeyboardMapMgr</name>
    <message>
        <source>This Key Binding is Already in Use</source>
        <translation>このキーはすでに使われています</translation>
    </message>
    <message>
        <source>The scheme could not be saved on this computer</source>
        <translation>このコンピューターにスキームを保存できませんでした</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>操作が完了しました</translation>
    </message>
    <message>
        <source>The scheme was kept on this computer but not saved on the service: %1</source>
        <translation>スキームはこのコンピューターに残しましたが、サービスには保存されませんでした：%1</translation>
    </message>
</context>
<context>
    <name>LoadingPage</name>
    <message>
        <source>Initialising</source>
        <translation>初期化しています</translation>
    </message>
</context>
<context>
    <name>MacroControl</name>
    <message>
        <source>Recording a macro (Ctrl+Alt+M stops)</source>
        <translation>マクロを記録中（Ctrl+Alt+M で停止）</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>何も記録されませんでした</translation>
    </message>
    <message>
        <source>The macro could not be saved</source>
        <translation>マクロを保存できませんでした</translation>
    </message>
    <message>
        <source>Macro &quot;%1&quot; saved</source>
        <translation>マクロ「%1」を保存しました</translation>
    </message>
    <message>
        <source>Macros need a running stream</source>
        <translation>マクロには実行中のストリームが必要です</translation>
    </message>
    <message>
        <source>Save the macro</source>
        <translation>マクロを保存</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>The macro could not be played</source>
        <translation>マクロを再生できませんでした</translation>
    </message>
    <message>
        <source>Macro %1</source>
        <translation>マクロ %1</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; (Esc or any input stops)</source>
        <translation>「%1」を再生中（Esc または任意の入力で停止）</translation>
    </message>
    <message>
        <source>Stop the macro (Ctrl+Alt+M)</source>
        <translation>マクロの記録を停止（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>マクロを記録（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Stop the replay (Esc)</source>
        <translation>再生を停止（Esc）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>マクロを再生（Ctrl+Alt+P）</translation>
    </message>
</context>
<context>
    <name>MacroPlayDialog</name>
    <message>
        <source>Loop until stopped</source>
        <translation>停止するまで繰り返す</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>マクロを再生</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>マクロ</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>回数</translation>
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
        <translation>音量を上げる</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量を下げる</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>再起動</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>ホーム</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>メニュー</translation>
    </message>
    <message>
        <source>%1 (could not connect)</source>
        <translation>%1（接続できません）</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>ミュート</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>マクロを記録（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>マクロを再生（Ctrl+Alt+P）</translation>
    </message>
</context>
<context>
    <name>DeviceSound</name>
    <message>
        <source>Mute sound</source>
        <translation>ミュート</translation>
    </message>
    <message>
        <source>Turn sound on</source>
        <translation>サウンドをオンにする</translation>
    </message>
    <message>
        <source>No audio output: sound is off</source>
        <translation>音声出力がありません：サウンドはオフです</translation>
    </message>
</context>
<context>
    <name>MenuBar</name>
    <message>
        <source>Home page</source>
        <translation>ホーム</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>音量を上げる</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量を下げる</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>スクリーンショット</translation>
    </message>
    <message>
        <source>Screen Rotate</source>
        <translation>画面の回転</translation>
    </message>
    <message>
        <source>Key editing</source>
        <translation>キーの編集</translation>
    </message>
    <message>
        <source>Apply Key Binding with One Click</source>
        <translation>キー割り当てをワンクリックで適用</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>ミュート</translation>
    </message>
    <message>
        <source>Record screen (Ctrl+Alt+R)</source>
        <translation>画面を録画 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Stop recording (Ctrl+Alt+R)</source>
        <translation>録画を停止 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>マクロを記録（Ctrl+Alt+M）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>マクロを再生（Ctrl+Alt+P）</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>マクロを再生（Ctrl+Alt+P）</translation>
        <source>Key mapping is on: switch it off (Ctrl+Alt+K)</source>
        <translation>キーマッピング オン：クリックでオフ (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Key mapping is off: switch it on (Ctrl+Alt+K)</source>
        <translation>キーマッピング オフ：クリックでオン (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Keyboard shortcuts (F1)</source>
        <translation>キーボードショートカット (F1)</translation>
    </message>
    <message>
        <source>More functions</source>
        <translation>その他の機能</translation>
    </message>
</context>
<context>
    <name>RecordingControl</name>
    <message>
        <source>Recording needs a running stream</source>
        <translation>録画には再生中の画面が必要です</translation>
    </message>
    <message>
        <source>The recording failed: %1</source>
        <translation>録画に失敗しました: %1</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>何も録画されませんでした</translation>
    </message>
    <message>
        <source>Recording saved to %1</source>
        <translation>録画を %1 に保存しました</translation>
    </message>
    <message>
        <source>Screen recording %1</source>
        <translation>画面録画 %1</translation>
    </message>
</context>
<context>
    <name>ReconnectWidget</name>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>再接続しています…</translation>
    </message>
    <message>
        <source>Connection lost %1 s ago</source>
        <translation>%1 秒前に接続が切れました</translation>
    </message>
    <message>
        <source>The device could not be reached</source>
        <translation>デバイスに接続できませんでした</translation>
    </message>
    <message>
        <source>Check the network connection, then try again.</source>
        <translation>ネットワーク接続を確認してから、もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>RemoveDeviceDialog</name>
    <message>
        <source>Are you sure to remove the device from the group?</source>
        <translation>このデバイスをグループから外しますか？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>グループ名</translation>
    </message>
    <message>
        <source>Please enter group name</source>
        <translation>グループ名を入力してください</translation>
    </message>
    <message>
        <source>This is a temporary group. Do you want to save this group?</source>
        <translation>これは一時グループです。このグループを保存しますか？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>The name length should be greater than one character and less than 50 characters</source>
        <translation>名前は 1 文字より長く、50 文字未満にしてください</translation>
    </message>
    <message>
        <source>The group name cannot be only spaces</source>
        <translation>グループ名をスペースだけにすることはできません</translation>
    </message>
</context>
<context>
    <name>SchemeFormat</name>
    <message>
        <source>This scheme is too large: a scheme holds at most %1 keys, with key names of up to %2 and notes of up to %3 characters</source>
        <translation>このスキームは大きすぎます：スキームに入れられるキーは最大 %1 個、キー名は %2 文字まで、メモは %3 文字までです</translation>
    </message>
</context>
<context>
    <name>ShareConfigDlg</name>
    <message>
        <source>Upload keyboard layout</source>
        <translation>キーボードレイアウトをアップロード</translation>
    </message>
    <message>
        <source>Hints</source>
        <translation>ヒント</translation>
    </message>
    <message>
        <source>Enter your scheme sharing code</source>
        <translation>スキームの共有コードを入力してください</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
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
        <translation>サービスからこのデバイスの接続情報が届きませんでした</translation>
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
        <translation>受信 %1 fps  %2 kbit/s</translation>
    </message>
    <message>
        <source>painted  %1 fps</source>
        <translation>描画 %1 fps</translation>
    </message>
    <message>
        <source>round trip %1 ms  lag %2 ms</source>
        <translation>往復 %1 ms  遅れ %2 ms</translation>
    </message>
    <message>
        <source>device target %1 kbit/s</source>
        <translation>デバイスの目標レート %1 kbit/s</translation>
    </message>
    <message>
        <source>link %1 kbit/s  queue %2 ms  unsent %3 KiB</source>
        <translation>回線 %1 kbit/s  キュー遅延 %2 ms  未送信 %3 KiB</translation>
    </message>
    <message>
        <source>input to frame %1</source>
        <translation>入力から画面まで %1</translation>
    </message>
    <message>
        <source>decode %1 ms  convert %2 ms</source>
        <translation>デコード %1 ms  変換 %2 ms</translation>
    </message>
    <message>
        <source>level %1  %2x%3</source>
        <translation>レベル %1  %2x%3</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>reconnections %1</source>
        <translation>再接続 %1 回</translation>
    </message>
</context>
<context>
    <name>StandbyWidget</name>
    <message>
        <source>Not operating for a long time, has entered standby mode</source>
        <translation>長時間操作がなかったため、待機モードになりました</translation>
    </message>
    <message>
        <source>(standby mode can reduce traffic consumption, and applications within the device will continue to run)</source>
        <translation>（待機モードでは通信量を抑えられます。デバイス内のアプリは動作を続けます）</translation>
    </message>
    <message>
        <source>Resume use</source>
        <translation>使用を再開</translation>
    </message>
    <message>
        <source>Exit device</source>
        <translation>デバイスを終了</translation>
    </message>
    <message>
        <source>(After exiting the device, the application within the device will continue to run)</source>
        <translation>（デバイスを終了しても、デバイス内のアプリは動作を続けます）</translation>
    </message>
</context>
<context>
    <name>SubControlPage</name>
    <message>
        <source>50/page</source>
        <translation>50件/ページ</translation>
    </message>
    <message>
        <source>Total %1</source>
        <translation>合計 %1 台</translation>
    </message>
    <message>
        <source>Group control need to be more than 2 devices</source>
        <translation>グループ操作には 2 台以上のデバイスが必要です</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>前のページ</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>次のページ</translation>
    </message>
</context>
<context>
    <name>SubController</name>
    <message>
        <source>%1d %2h %3min %4s</source>
        <translation>%1日 %2時間 %3分 %4秒</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>月額</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>週単位</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>日単位</translation>
    </message>
    <message>
        <source>Hourly</source>
        <translation>時間単位</translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>年額</translation>
    </message>
    <message>
        <source>Trial</source>
        <translation>トライアル</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>無料</translation>
    </message>
    <message>
        <source>Set as master</source>
        <translation>メインに設定</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>再起動</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>外す</translation>
    </message>
    <message>
        <source>Single control</source>
        <translation>個別操作</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>接続しています</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>接続済み</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>再接続しています</translation>
    </message>
    <message>
        <source>No new picture</source>
        <translation>新しい画面がありません</translation>
    </message>
    <message>
        <source>Could not connect</source>
        <translation>接続できません</translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation>残り時間</translation>
    </message>
</context>
<context>
    <name>ScreenCapture</name>
    <message>
        <source>Save File</source>
        <translation>ファイルを保存</translation>
    </message>
    <message>
        <source>Image(*.jpg *.png)</source>
        <translation>画像(*.jpg *.png)</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>スクリーンショットを保存しました：%1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved</source>
        <translation>スクリーンショットを保存できませんでした</translation>
    </message>
    <message>
        <source>Screenshot %1</source>
        <translation>スクリーンショット %1</translation>
    </message>
</context>
<context>
    <name>GroupFileSend</name>
    <message>
        <source>removed from the group</source>
        <translation>グループから外されました</translation>
    </message>
    <message>
        <source>Files are still being sent to the group; drop again when they are done</source>
        <translation>グループへのファイル送信中です。完了してから再度ドロップしてください</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>not connected, or it takes no files</source>
        <translation>未接続、またはファイルを受け付けません</translation>
    </message>
    <message>
        <source>the name of %1 is too long for the phone</source>
        <translation>%1 の名前はスマートフォンには長すぎます</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 を読み込めません</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>キャンセルされました</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 個のファイル</translation>
    </message>
    <message>
        <source>Sent %1 to %2 of %3 devices</source>
        <translation>%1 を %3 台中 %2 台のデバイスに送信しました</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>ほか %1 台</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Show this list of keyboard shortcuts</source>
        <translation>このショートカット一覧を表示</translation>
    </message>
    <message>
        <source>Full screen on and off</source>
        <translation>全画面表示のオン/オフ</translation>
    </message>
    <message>
        <source>Take a screenshot</source>
        <translation>スクリーンショットを撮る</translation>
    </message>
    <message>
        <source>Start and stop recording the screen</source>
        <translation>画面録画の開始/停止</translation>
    </message>
    <message>
        <source>Show and hide the stream statistics</source>
        <translation>ストリーム統計の表示/非表示</translation>
    </message>
    <message>
        <source>Paste the computer's clipboard text on the phone</source>
        <translation>PC のクリップボードの文字をスマホに貼り付け</translation>
    </message>
    <message>
        <source>Switch key mapping off and on</source>
        <translation>キーマッピングのオフ/オン</translation>
    </message>
    <message>
        <source>Record a macro, and stop recording</source>
        <translation>マクロを記録し、もう一度押して記録を止める</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>マクロを再生する</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>キーボードショートカット</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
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
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKey</name>
    <message>
        <source>Delete the key</source>
        <translation>キーを削除</translation>
    </message>
    <message>
        <source>Add a note</source>
        <translation>メモを追加</translation>
    </message>
</context>
</TS>
