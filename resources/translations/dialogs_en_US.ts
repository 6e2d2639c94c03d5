<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BtListDlg</name>
    <message>
        <location filename="../../dialogs/btlistdlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>RSSI</source>
        <translation>RSSI</translation>
    </message>
</context>
<context>
    <name>KeypadDlg</name>
    <message>
        <location filename="../../dialogs/keypaddlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>q</source>
        <translation>q</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>w</source>
        <translation>w</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>e</source>
        <translation>e</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>r</source>
        <translation>r</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>t</source>
        <translation>t</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>y</source>
        <translation>y</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>u</source>
        <translation>u</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>i</source>
        <translation>i</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>o</source>
        <translation>o</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>p</source>
        <translation>p</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>d</source>
        <translation>d</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>f</source>
        <translation>f</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>g</source>
        <translation>g</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>h</source>
        <translation>h</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>j</source>
        <translation>j</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>k</source>
        <translation>k</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>l</source>
        <translation>l</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>z</source>
        <translation>z</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>c</source>
        <translation>c</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>v</source>
        <translation>v</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>b</source>
        <translation>b</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>n</source>
        <translation>n</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>.?123</source>
        <translation>.?123</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Space</source>
        <translation>Space</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
</context>
<context>
    <name>MailDlg</name>
    <message>
        <location filename="../../dialogs/maildlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Enter email to see results</source>
        <translation>Enter email to see results</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MsgDialog</name>
    <message>
        <location filename="../../dialogs/msgdialog.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+27"/>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <location line="-14"/>
        <source>Messge</source>
        <translation>Messge</translation>
    </message>
    <message>
        <location line="+29"/>
        <location line="+39"/>
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message>
        <location line="-26"/>
        <location line="+52"/>
        <source>Middle</source>
        <translation>Middle</translation>
    </message>
    <message>
        <location line="-39"/>
        <location line="+26"/>
        <source>Right</source>
        <translation>Right</translation>
    </message>
</context>
<context>
    <name>NumKeypadDlg</name>
    <message>
        <location filename="../../dialogs/numkeypaddlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>0</source>
        <translation>0</translation>
    </message>
</context>
<context>
    <name>TimeDlg</name>
    <message>
        <location filename="../../dialogs/timedlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>1 Minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>5 Minutes</source>
        <translation>5 Minutes</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>10 Minutes</source>
        <translation>10 Minutes</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>30 Minutes</source>
        <translation>30 Minutes</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>1 Hour</source>
        <translation>1 Hour</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Never</source>
        <translation>Never</translation>
    </message>
</context>
<context>
    <name>UploadDlg</name>
    <message>
        <location filename="../../dialogs/uploaddlg.ui" line="+7"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>0%</source>
        <translation>0%</translation>
    </message>
    <message>
        <location filename="../../dialogs/uploaddlg.cpp" line="+111"/>
        <source>Data is processing, Please wait...</source>
        <translation>Data is processing, Please wait...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>File is downloading, Please wait...</source>
        <translation>File is downloading, Please wait...</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+4"/>
        <source>It is printing, Please wait...</source>
        <translation>It is printing, Please wait...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Version checking, Please wait...</source>
        <translation>Version checking, Please wait...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Sending Result, Please wait...</source>
        <translation>Sending Result, Please wait...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Mail is Sending, Please wait...</source>
        <translation>Mail is Sending, Please wait...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Processing, Please wait...</source>
        <translation>Processing, Please wait...</translation>
    </message>
</context>
<context>
    <name>WifiPwdDlg</name>
    <message>
        <location filename="../../dialogs/wifipwddlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Enter Password</source>
        <translation>Enter Password</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ZoneDlg</name>
    <message>
        <location filename="../../dialogs/zonedlg.ui" line="+6"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>UTC+00: Universal Coordinated Time</source>
        <translation>UTC+00: Universal Coordinated Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+01: European Central Time</source>
        <translation>UTC+01: European Central Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+02: Eastern European Time</source>
        <translation>UTC+02: Eastern European Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+03: Eastern African Time</source>
        <translation>UTC+03: Eastern African Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+04: Near East Time</source>
        <translation>UTC+04: Near East Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+05: Pakistan Lahore Time</source>
        <translation>UTC+05: Pakistan Lahore Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+5.5: Indian Standard Time</source>
        <translation>UTC+5.5: Indian Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+06: Bangladesh Standard Time</source>
        <translation>UTC+06: Bangladesh Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+07: Vietnam Standard Time</source>
        <translation>UTC+07: Vietnam Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+08: China Standard Time</source>
        <translation>UTC+08: China Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+09: Japan Standard Time</source>
        <translation>UTC+09: Japan Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+10: Australia Eastern Time</source>
        <translation>UTC+10: Australia Eastern Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+11: Solomon Standard Time</source>
        <translation>UTC+11: Solomon Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC+12: New Zealand Standard Time</source>
        <translation>UTC+12: New Zealand Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-01: Central African Time</source>
        <translation>UTC-01: Central African Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-02: Noronha Standard Time</source>
        <translation>UTC-02: Noronha Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-03: Brazil Eastern Time</source>
        <translation>UTC-03: Brazil Eastern Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-04: Virgin Islands Time</source>
        <translation>UTC-04: Virgin Islands Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-05: Eastern Standard Time</source>
        <translation>UTC-05: Eastern Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-06: Central Standard Time</source>
        <translation>UTC-06: Central Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-07: Mountain Standard Time</source>
        <translation>UTC-07: Mountain Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-08: Pacific Standard Time</source>
        <translation>UTC-08: Pacific Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-09: Alaska Standard Time</source>
        <translation>UTC-09: Alaska Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-10: Hawaii Standard Time</source>
        <translation>UTC-10: Hawaii Standard Time</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>UTC-11: Midway Islands Time</source>
        <translation>UTC-11: Midway Islands Time</translation>
    </message>
</context>
</TS>
