<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <location filename="../../printing/bluetoothprinter.cpp" line="+61"/>
        <source>Printer not connected</source>
        <translation>Printer not connected</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Printer not ready</source>
        <translation>Printer not ready</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Print failed, please retry</source>
        <translation>Print failed, please retry</translation>
    </message>
</context>
<context>
    <name>WiFiPrinterService</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+278"/>
        <source>Print successful</source>
        <translation>Print successful</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Print failed with unknown error</source>
        <translation>Print failed with unknown error</translation>
    </message>
    <message>
        <location line="-79"/>
        <source>Print request timeout</source>
        <translation>Print request timeout</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Invalid server response (JSON parse error)</source>
        <translation>Invalid server response (JSON parse error)</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+15"/>
        <source>Invalid server response format</source>
        <translation>Invalid server response format</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>Invalid server response (missing code)</source>
        <translation>Invalid server response (missing code)</translation>
    </message>
    <message>
        <location line="-111"/>
        <source>Cloud printer is not configured</source>
        <translation>Cloud printer is not configured</translation>
    </message>
</context>
</TS>
