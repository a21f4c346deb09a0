<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en_US">
<context>
    <name>DropHighlight</name>
    <message>
        <source>Drop to send to the phone&apos;s downloads</source>
        <translation>놓으면 휴대폰의 다운로드로 보냅니다</translation>
    </message>
</context>
<context>
    <name>FileProgressPanel</name>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>%1% (%2 more waiting)</source>
        <translation>%1% (대기 중 %2개)</translation>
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
        <translation>%1은(는) 파일이 아닙니다. 휴대폰에는 파일만 보낼 수 있습니다</translation>
    </message>
    <message>
        <source>The phone is not connected; %1 was not sent</source>
        <translation>휴대폰이 연결되지 않아 %1을(를) 보내지 못했습니다</translation>
    </message>
    <message>
        <source>This phone does not take files; nothing was sent</source>
        <translation>이 휴대폰은 파일을 받지 않습니다. 아무것도 보내지 않았습니다</translation>
    </message>
    <message>
        <source>The name of %1 is too long for the phone</source>
        <translation>%1의 이름이 휴대폰에 비해 너무 깁니다</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1을(를) 읽을 수 없습니다: %2</translation>
    </message>
    <message>
        <source>%1 could not be read to the end; it was not sent</source>
        <translation>%1을(를) 끝까지 읽지 못해 보내지 않았습니다</translation>
    </message>
    <message>
        <source>Sent %1 to the phone</source>
        <translation>%1을(를) 휴대폰으로 보냈습니다</translation>
    </message>
    <message>
        <source>Sent %1 to the phone as %2</source>
        <translation>%1을(를) %2(으)로 휴대폰에 보냈습니다</translation>
    </message>
    <message>
        <source>The phone refused the name %1: %2</source>
        <translation>휴대폰이 이름 %1을(를) 거부했습니다: %2</translation>
    </message>
    <message>
        <source>%1 is larger than the phone takes: %2</source>
        <translation>%1이(가) 휴대폰이 받을 수 있는 크기보다 큽니다: %2</translation>
    </message>
    <message>
        <source>The phone is receiving another file; %1 was not sent</source>
        <translation>휴대폰이 다른 파일을 받는 중이라 %1을(를) 보내지 못했습니다</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: %2</source>
        <translation>%1 보내기가 중단되었습니다: %2</translation>
    </message>
    <message>
        <source>The phone has no room for %1: %2</source>
        <translation>휴대폰에 %1을(를) 저장할 공간이 없습니다: %2</translation>
    </message>
    <message>
        <source>The phone refused %1: %2</source>
        <translation>휴대폰이 %1을(를) 거부했습니다: %2</translation>
    </message>
    <message>
        <source>Sending %1 was cancelled</source>
        <translation>%1 보내기를 취소했습니다</translation>
    </message>
    <message>
        <source>Sending %1 was interrupted: the connection to the phone was lost</source>
        <translation>%1 보내기가 중단되었습니다: 휴대폰과의 연결이 끊어졌습니다</translation>
    </message>
</context>
<context>
    <name>GroupController</name>
    <message>
        <source>Temporary grouping</source>
        <translation>임시 그룹</translation>
    </message>
    <message>
        <source>Save group</source>
        <translation>그룹 저장</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>The devices could not be opened.</source>
        <translation>기기를 열 수 없습니다.</translation>
    </message>
    <message>
        <source>The group could not be opened: %1</source>
        <translation>그룹을 열 수 없습니다: %1</translation>
    </message>
    <message>
        <source>The main control device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>메인 제어 기기 %1이(가) %2분 후에 만료되어 그룹 제어에 영향을 줍니다. 갱신하시겠습니까?</translation>
    </message>
    <message>
        <source>The controlled device %1 will expire in %2 minutes, which will affect group control operations. Do you want to renew?</source>
        <translation>제어 대상 기기 %1이(가) %2분 후에 만료되어 그룹 제어에 영향을 줍니다. 갱신하시겠습니까?</translation>
    </message>
    <message>
        <source>The master has expired for recycling, shall I reassign the master for you and start again?</source>
        <translation>메인 제어 기기가 만료되어 회수되었습니다. 메인 제어 기기를 다시 지정하고 다시 시작할까요?</translation>
    </message>
    <message>
        <source>Expired device (%1) removed</source>
        <translation>만료된 기기(%1)를 제거했습니다</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKeyEditor</name>
    <message>
        <source>Add Button Notes</source>
        <translation>버튼 메모 추가</translation>
    </message>
    <message>
        <source>Mouse Sensitivity</source>
        <translation>마우스 감도</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>KaMainWindow</name>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>업데이트를 확인할 수 없어 아무것도 설치하지 않았습니다.</translation>
    </message>
</context>
<context>
    <name>KaMainWindowJsApi</name>
    <message>
        <source>Temporary grouping</source>
        <translation>임시 그룹</translation>
    </message>
</context>
<context>
    <name>KaMaskTipsDialog</name>
    <message>
        <source>Hints</source>
        <translation>안내</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>KaUpdateDialog</name>
    <message>
        <source>Downloading the new version, please wait...</source>
        <translation>새 버전을 다운로드하는 중입니다. 잠시 기다려 주세요...</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>The new version is ready, install now?</source>
        <translation>새 버전이 준비되었습니다. 지금 설치하시겠습니까?</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>지금 설치</translation>
    </message>
    <message>
        <source>Installation is automatic when closing the app</source>
        <translation>앱을 닫을 때 자동으로 설치됩니다</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>The update could not be verified, so nothing was installed.</source>
        <translation>업데이트를 확인할 수 없어 아무것도 설치하지 않았습니다.</translation>
    </message>
    <message>
        <source>The update could not be downloaded.</source>
        <translation>업데이트를 다운로드할 수 없습니다.</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2, so nothing was installed.</source>
        <translation>버전 %1은(는) 설치된 버전 %2보다 새롭지 않아 아무것도 설치하지 않았습니다.</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 / %2, %3/초</translation>
    </message>
    <message>
        <source>%1, %2/s</source>
        <translation>%1, %2/초</translation>
    </message>
</context>
<context>
    <name>KeyMapMode</name>
    <message>
        <source>Tutorial</source>
        <translation>사용법</translation>
    </message>
    <message>
        <source>Upload scheme</source>
        <translation>구성 업로드</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>나가기</translation>
    </message>
    <message>
        <source>The current layout is not saved yet. Do you want to save the current keyboard layout</source>
        <translation>현재 배치가 아직 저장되지 않았습니다. 현재 키보드 배치를 저장하시겠습니까</translation>
    </message>
    <message>
        <source>The tutorial is not available</source>
        <translation>사용법을 볼 수 없습니다</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>작업이 완료되었습니다</translation>
    </message>
    <message>
        <source>Key mapping on</source>
        <translation>키 매핑 켜짐</translation>
    </message>
    <message>
        <source>Key mapping off</source>
        <translation>키 매핑 꺼짐</translation>
    </message>
</context>
<context>
    <name>KeyboardMapEditor</name>
    <message>
        <source>Add scheme</source>
        <translation>구성 추가</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>Key Preset</source>
        <translation>키 프리셋</translation>
    </message>
    <message>
        <source>Please Select Auxiliary Key</source>
        <translation>보조 키를 선택하세요</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>클릭</translation>
    </message>
    <message>
        <source>keyboard walking</source>
        <translation>키보드 이동</translation>
    </message>
    <message>
        <source>crosshair</source>
        <translation>조준점</translation>
    </message>
    <message>
        <source>Key prompts</source>
        <translation>키 표시</translation>
    </message>
    <message>
        <source>Button transparency</source>
        <translation>버튼 투명도</translation>
    </message>
    <message>
        <source>Key size</source>
        <translation>키 크기</translation>
    </message>
    <message>
        <source>Key settings</source>
        <translation>키 설정</translation>
    </message>
    <message>
        <source>Show buttons when entering the game</source>
        <translation>게임에 들어갈 때 버튼 표시</translation>
    </message>
    <message>
        <source>Show notes when entering the game</source>
        <translation>게임에 들어갈 때 메모 표시</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>초기화</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>이름 바꾸기</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>공유</translation>
    </message>
    <message>
        <source>Create a copy</source>
        <translation>사본 만들기</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Not using the scheme</source>
        <translation>구성을 사용하지 않음</translation>
    </message>
    <message>
        <source>The sharing code has copied successfully</source>
        <translation>공유 코드를 복사했습니다</translation>
    </message>
    <message>
        <source>The sharing code is %1, and can be sent to your friend to be uploaded for use</source>
        <translation>공유 코드는 %1입니다. 친구에게 보내면 업로드해서 사용할 수 있습니다</translation>
    </message>
    <message>
        <source>Some keys of this scheme could not be read and were left out</source>
        <translation>이 구성의 일부 키를 읽을 수 없어 제외했습니다</translation>
    </message>
</context>
<context>
    <name>KeyboardMapMgr</name>
    <message>
        <source>This Key Binding is Already in Use</source>
        <translation>이 키는 이미 사용 중입니다</translation>
    </message>
    <message>
        <source>The scheme could not be saved on this computer</source>
        <translation>이 컴퓨터에 구성을 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>Operated successfully</source>
        <translation>작업이 완료되었습니다</translation>
    </message>
    <message>
        <source>The scheme was kept on this computer but not saved on the service: %1</source>
        <translation>구성을 이 컴퓨터에 보관했지만 서비스에는 저장하지 못했습니다: %1</translation>
    </message>
</context>
<context>
    <name>LoadingPage</name>
    <message>
        <source>Initialising</source>
        <translation>초기화 중</translation>
    </message>
</context>
<context>
    <name>MacroControl</name>
    <message>
        <source>Recording a macro (Ctrl+Alt+M stops)</source>
        <translation>매크로 녹화 중 (Ctrl+Alt+M으로 중지)</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>녹화된 내용이 없습니다</translation>
    </message>
    <message>
        <source>The macro could not be saved</source>
        <translation>매크로를 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>Macro &quot;%1&quot; saved</source>
        <translation>매크로 &quot;%1&quot;이(가) 저장되었습니다</translation>
    </message>
    <message>
        <source>Macros need a running stream</source>
        <translation>매크로에는 실행 중인 스트림이 필요합니다</translation>
    </message>
    <message>
        <source>Save the macro</source>
        <translation>매크로 저장</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>The macro could not be played</source>
        <translation>매크로를 재생할 수 없습니다</translation>
    </message>
    <message>
        <source>Macro %1</source>
        <translation>매크로 %1</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; (Esc or any input stops)</source>
        <translation>&quot;%1&quot; 재생 중 (Esc 또는 아무 입력으로 중지)</translation>
    </message>
    <message>
        <source>Stop the macro (Ctrl+Alt+M)</source>
        <translation>매크로 녹화 중지 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>매크로 녹화 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Stop the replay (Esc)</source>
        <translation>재생 중지 (Esc)</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>매크로 재생 (Ctrl+Alt+P)</translation>
    </message>
</context>
<context>
    <name>MacroPlayDialog</name>
    <message>
        <source>Loop until stopped</source>
        <translation>중지할 때까지 반복</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>재생</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>매크로 재생</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>매크로</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>횟수</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>속도</translation>
    </message>
</context>
<context>
    <name>MainController</name>
    <message>
        <source>Volume up</source>
        <translation>볼륨 높이기</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>볼륨 낮추기</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>다시 시작</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>뒤로</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>홈</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>메뉴</translation>
    </message>
    <message>
        <source>%1 (could not connect)</source>
        <translation>%1(연결할 수 없음)</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>음소거</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>매크로 녹화 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>매크로 재생 (Ctrl+Alt+P)</translation>
    </message>
</context>
<context>
    <name>DeviceSound</name>
    <message>
        <source>Mute sound</source>
        <translation>음소거</translation>
    </message>
    <message>
        <source>Turn sound on</source>
        <translation>소리 켜기</translation>
    </message>
    <message>
        <source>No audio output: sound is off</source>
        <translation>오디오 출력 없음: 소리가 꺼져 있습니다</translation>
    </message>
</context>
<context>
    <name>MenuBar</name>
    <message>
        <source>Home page</source>
        <translation>홈</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>볼륨 높이기</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>볼륨 낮추기</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>화면 캡처</translation>
    </message>
    <message>
        <source>Screen Rotate</source>
        <translation>화면 회전</translation>
    </message>
    <message>
        <source>Key editing</source>
        <translation>키 편집</translation>
    </message>
    <message>
        <source>Apply Key Binding with One Click</source>
        <translation>키 매핑을 한 번에 적용</translation>
    </message>
    <message>
        <source>Mute sound</source>
        <translation>음소거</translation>
    </message>
    <message>
        <source>Record screen (Ctrl+Alt+R)</source>
        <translation>화면 녹화 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Stop recording (Ctrl+Alt+R)</source>
        <translation>녹화 중지 (Ctrl+Alt+R)</translation>
    </message>
    <message>
        <source>Record a macro (Ctrl+Alt+M)</source>
        <translation>매크로 녹화 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>매크로 재생 (Ctrl+Alt+P)</translation>
    </message>
    <message>
        <source>Play a macro (Ctrl+Alt+P)</source>
        <translation>매크로 재생 (Ctrl+Alt+P)</translation>
        <source>Key mapping is on: switch it off (Ctrl+Alt+K)</source>
        <translation>키 매핑 켜짐: 클릭하여 끄기 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Key mapping is off: switch it on (Ctrl+Alt+K)</source>
        <translation>키 매핑 꺼짐: 클릭하여 켜기 (Ctrl+Alt+M)</translation>
    </message>
    <message>
        <source>Keyboard shortcuts (F1)</source>
        <translation>키보드 단축키 (F1)</translation>
    </message>
    <message>
        <source>More functions</source>
        <translation>기타 기능</translation>
    </message>
</context>
<context>
    <name>RecordingControl</name>
    <message>
        <source>Recording needs a running stream</source>
        <translation>녹화하려면 스트림이 실행 중이어야 합니다</translation>
    </message>
    <message>
        <source>The recording failed: %1</source>
        <translation>녹화 실패: %1</translation>
    </message>
    <message>
        <source>Nothing was recorded</source>
        <translation>녹화된 내용이 없습니다</translation>
    </message>
    <message>
        <source>Recording saved to %1</source>
        <translation>녹화를 %1에 저장했습니다</translation>
    </message>
    <message>
        <source>Screen recording %1</source>
        <translation>화면 녹화 %1</translation>
    </message>
</context>
<context>
    <name>ReconnectWidget</name>
    <message>
        <source>Retry</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>다시 연결하는 중…</translation>
    </message>
    <message>
        <source>Connection lost %1 s ago</source>
        <translation>%1초 전에 연결이 끊어졌습니다</translation>
    </message>
    <message>
        <source>The device could not be reached</source>
        <translation>기기에 연결할 수 없습니다</translation>
    </message>
    <message>
        <source>Check the network connection, then try again.</source>
        <translation>네트워크 연결을 확인한 후 다시 시도하세요.</translation>
    </message>
</context>
<context>
    <name>RemoveDeviceDialog</name>
    <message>
        <source>Are you sure to remove the device from the group?</source>
        <translation>이 기기를 그룹에서 제거하시겠습니까?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>SaveGroupDialog</name>
    <message>
        <source>Change the name</source>
        <translation>이름 변경</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>그룹 이름</translation>
    </message>
    <message>
        <source>Please enter group name</source>
        <translation>그룹 이름을 입력하세요</translation>
    </message>
    <message>
        <source>This is a temporary group. Do you want to save this group?</source>
        <translation>임시 그룹입니다. 이 그룹을 저장하시겠습니까?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>The name length should be greater than one character and less than 50 characters</source>
        <translation>이름은 1자보다 길고 50자보다 짧아야 합니다</translation>
    </message>
    <message>
        <source>The group name cannot be only spaces</source>
        <translation>그룹 이름은 공백만으로 만들 수 없습니다</translation>
    </message>
</context>
<context>
    <name>SchemeFormat</name>
    <message>
        <source>This scheme is too large: a scheme holds at most %1 keys, with key names of up to %2 and notes of up to %3 characters</source>
        <translation>이 구성은 너무 큽니다: 구성에는 키를 최대 %1개까지, 키 이름은 %2자까지, 메모는 %3자까지 넣을 수 있습니다</translation>
    </message>
</context>
<context>
    <name>ShareConfigDlg</name>
    <message>
        <source>Upload keyboard layout</source>
        <translation>키보드 배치 업로드</translation>
    </message>
    <message>
        <source>Hints</source>
        <translation>안내</translation>
    </message>
    <message>
        <source>Enter your scheme sharing code</source>
        <translation>구성 공유 코드를 입력하세요</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>SingleController</name>
    <message>
        <source>The service sent no connection for this device</source>
        <translation>서비스가 이 기기의 연결 정보를 보내지 않았습니다</translation>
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
        <translation>수신 %1 fps  %2 kbit/s</translation>
    </message>
    <message>
        <source>painted  %1 fps</source>
        <translation>표시 %1 fps</translation>
    </message>
    <message>
        <source>round trip %1 ms  lag %2 ms</source>
        <translation>왕복 %1 ms  지연 %2 ms</translation>
    </message>
    <message>
        <source>device target %1 kbit/s</source>
        <translation>장치 목표 비트레이트 %1 kbit/s</translation>
    </message>
    <message>
        <source>link %1 kbit/s  queue %2 ms  unsent %3 KiB</source>
        <translation>회선 %1 kbit/s  대기 지연 %2 ms  미전송 %3 KiB</translation>
    </message>
    <message>
        <source>input to frame %1</source>
        <translation>입력에서 화면까지 %1</translation>
    </message>
    <message>
        <source>decode %1 ms  convert %2 ms</source>
        <translation>디코딩 %1 ms  변환 %2 ms</translation>
    </message>
    <message>
        <source>level %1  %2x%3</source>
        <translation>레벨 %1  %2x%3</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>고정</translation>
    </message>
    <message>
        <source>reconnections %1</source>
        <translation>재연결 %1회</translation>
    </message>
</context>
<context>
    <name>StandbyWidget</name>
    <message>
        <source>Not operating for a long time, has entered standby mode</source>
        <translation>오랫동안 조작하지 않아 대기 모드로 전환되었습니다</translation>
    </message>
    <message>
        <source>(standby mode can reduce traffic consumption, and applications within the device will continue to run)</source>
        <translation>(대기 모드에서는 데이터 사용량이 줄어들며, 기기 안의 앱은 계속 실행됩니다)</translation>
    </message>
    <message>
        <source>Resume use</source>
        <translation>다시 사용</translation>
    </message>
    <message>
        <source>Exit device</source>
        <translation>기기 나가기</translation>
    </message>
    <message>
        <source>(After exiting the device, the application within the device will continue to run)</source>
        <translation>(기기에서 나가도 기기 안의 앱은 계속 실행됩니다)</translation>
    </message>
</context>
<context>
    <name>SubControlPage</name>
    <message>
        <source>50/page</source>
        <translation>50개/페이지</translation>
    </message>
    <message>
        <source>Total %1</source>
        <translation>총 %1대</translation>
    </message>
    <message>
        <source>Group control need to be more than 2 devices</source>
        <translation>그룹 제어에는 기기가 2대 이상 필요합니다</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>이전 페이지</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>다음 페이지</translation>
    </message>
</context>
<context>
    <name>SubController</name>
    <message>
        <source>%1d %2h %3min %4s</source>
        <translation>%1일 %2시간 %3분 %4초</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>월간</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>주간</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>일간</translation>
    </message>
    <message>
        <source>Hourly</source>
        <translation>시간제</translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>연간</translation>
    </message>
    <message>
        <source>Trial</source>
        <translation>체험</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>무료</translation>
    </message>
    <message>
        <source>Set as master</source>
        <translation>메인으로 설정</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>다시 시작</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>Single control</source>
        <translation>개별 제어</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>연결 중</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>연결됨</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>다시 연결하는 중</translation>
    </message>
    <message>
        <source>No new picture</source>
        <translation>새 화면이 없습니다</translation>
    </message>
    <message>
        <source>Could not connect</source>
        <translation>연결할 수 없음</translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation>남은 시간</translation>
    </message>
</context>
<context>
    <name>ScreenCapture</name>
    <message>
        <source>Save File</source>
        <translation>파일 저장</translation>
    </message>
    <message>
        <source>Image(*.jpg *.png)</source>
        <translation>이미지(*.jpg *.png)</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>스크린샷을 저장했습니다: %1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved</source>
        <translation>스크린샷을 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>Screenshot %1</source>
        <translation>스크린샷 %1</translation>
    </message>
</context>
<context>
    <name>GroupFileSend</name>
    <message>
        <source>removed from the group</source>
        <translation>그룹에서 제거됨</translation>
    </message>
    <message>
        <source>Files are still being sent to the group; drop again when they are done</source>
        <translation>그룹으로 파일을 보내는 중입니다. 완료된 후 다시 끌어다 놓으세요</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>not connected, or it takes no files</source>
        <translation>연결되지 않았거나 파일을 받지 않습니다</translation>
    </message>
    <message>
        <source>the name of %1 is too long for the phone</source>
        <translation>%1의 이름이 휴대폰에 너무 깁니다</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1을(를) 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>취소됨</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>파일 %1개</translation>
    </message>
    <message>
        <source>Sent %1 to %2 of %3 devices</source>
        <translation>%1을(를) %3대 중 %2대의 기기에 보냈습니다</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>외 %1대</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Show this list of keyboard shortcuts</source>
        <translation>이 단축키 목록 보기</translation>
    </message>
    <message>
        <source>Full screen on and off</source>
        <translation>전체 화면 켜기/끄기</translation>
    </message>
    <message>
        <source>Take a screenshot</source>
        <translation>스크린샷 찍기</translation>
    </message>
    <message>
        <source>Start and stop recording the screen</source>
        <translation>화면 녹화 시작/중지</translation>
    </message>
    <message>
        <source>Show and hide the stream statistics</source>
        <translation>스트림 통계 표시/숨기기</translation>
    </message>
    <message>
        <source>Paste the computer's clipboard text on the phone</source>
        <translation>PC 클립보드의 텍스트를 휴대폰에 붙여넣기</translation>
    </message>
    <message>
        <source>Switch key mapping off and on</source>
        <translation>키 매핑 끄기/켜기</translation>
    </message>
    <message>
        <source>Record a macro, and stop recording</source>
        <translation>매크로 녹화, 다시 누르면 녹화 중지</translation>
    </message>
    <message>
        <source>Play a macro</source>
        <translation>매크로 재생</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>키보드 단축키</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>KaTitleBarBase</name>
    <message>
        <source>Minimise</source>
        <translation>최소화</translation>
    </message>
    <message>
        <source>Maximise</source>
        <translation>최대화</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>이전 크기로 복원</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>KaAuxiliaryKey</name>
    <message>
        <source>Delete the key</source>
        <translation>키 삭제</translation>
    </message>
    <message>
        <source>Add a note</source>
        <translation>메모 추가</translation>
    </message>
</context>
</TS>
