<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BoxQueue</name>
    <message>
        <location filename="../../mainwindow/boxqueue.cpp" line="+153"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>HistoryPage</name>
    <message>
        <location filename="../../mainwindow/historypage.cpp" line="+168"/>
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <location line="+77"/>
        <location line="+68"/>
        <source>No Record Selected</source>
        <translation>No Record Selected</translation>
    </message>
    <message>
        <location line="-64"/>
        <source>Delete Records</source>
        <translation>Delete Records</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete %1 user(s) and all records?</source>
        <translation>Delete %1 user(s) and all records?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>Please select ONE record</source>
        <translation>Please select ONE record</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+6"/>
        <location line="+5"/>
        <location line="+5"/>
        <location line="+68"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-84"/>
        <source>Invalid record selection</source>
        <translation>Invalid record selection</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Selected record is invalid</source>
        <translation>Selected record is invalid</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>User name is empty</source>
        <translation>User name is empty</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Birth date is empty</source>
        <translation>Birth date is empty</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>Cannot open invalid record</source>
        <translation>Cannot open invalid record</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="+14"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>v0.0.4</source>
        <translation>v0.0.4</translation>
    </message>
    <message>
        <location line="+285"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+151"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+18"/>
        <location line="+64"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+101"/>
        <location filename="../../mainwindow/maindialog_visiontests.cpp" line="+27"/>
        <source>Please enter your name</source>
        <translation>Please enter your name</translation>
    </message>
    <message>
        <location line="+109"/>
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message>
        <location line="+72"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+15"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+1"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+1"/>
        <source>Year-Month-Date</source>
        <translation>Year-Month-Date</translation>
    </message>
    <message>
        <location line="+24"/>
        <location line="+18"/>
        <location line="+1754"/>
        <location line="+131"/>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <location line="-1868"/>
        <source>Birthday</source>
        <translation>Birthday</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Refer</source>
        <translation>Refer</translation>
    </message>
    <message>
        <location line="+42"/>
        <location line="+60"/>
        <source>SPHR</source>
        <translation>SPHR</translation>
    </message>
    <message>
        <location line="-40"/>
        <location line="+60"/>
        <location line="+3206"/>
        <location line="+52"/>
        <source>SPH</source>
        <translation>SPH</translation>
    </message>
    <message>
        <location line="-3218"/>
        <source>CYLR</source>
        <translation>CYLR</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+60"/>
        <location line="+3112"/>
        <location line="+52"/>
        <source>CYL</source>
        <translation>CYL</translation>
    </message>
    <message>
        <location line="-3184"/>
        <source>CYLL</source>
        <translation>CYLL</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Pass</source>
        <translation>Pass</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>IPD</source>
        <translation>IPD</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+3269"/>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <location line="-3249"/>
        <location line="+2936"/>
        <source>OD</source>
        <translation>OD</translation>
    </message>
    <message>
        <location line="-2916"/>
        <location line="+2942"/>
        <source>OS</source>
        <translation>OS</translation>
    </message>
    <message>
        <location line="-2896"/>
        <location line="+3105"/>
        <location line="+1854"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="-4823"/>
        <source>AXISR</source>
        <translation>AXISR</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+63"/>
        <location line="+2912"/>
        <location line="+26"/>
        <source>AXIS</source>
        <translation>AXIS</translation>
    </message>
    <message>
        <location line="-2958"/>
        <source>AXISL</source>
        <translation>AXISL</translation>
    </message>
    <message>
        <location line="+159"/>
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Factory Settings</source>
        <translation>Factory Settings</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>Screen Timeout</source>
        <translation>Screen Timeout</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Referral</source>
        <translation>Referral</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Time Zone</source>
        <translation>Time Zone</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>System Update</source>
        <translation>System Update</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Machine ID</source>
        <translation>Machine ID</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Region</source>
        <translation>Region</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <location line="+215"/>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <location line="+106"/>
        <location line="+131"/>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <location line="-109"/>
        <location line="+131"/>
        <location line="+3452"/>
        <location line="+178"/>
        <location line="+195"/>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <location line="-3936"/>
        <source>Pitch Calibration</source>
        <translation>Pitch Calibration</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Sensor Calibration</source>
        <translation>Sensor Calibration</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Distance Calibration</source>
        <translation>Distance Calibration</translation>
    </message>
    <message>
        <location line="+91"/>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Email Address</source>
        <translation>Email Address</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Video Export</source>
        <translation>Video Export</translation>
    </message>
    <message>
        <location line="+130"/>
        <location line="+379"/>
        <location line="+375"/>
        <location line="+2300"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+110"/>
        <source>Arnold</source>
        <translation>Arnold</translation>
    </message>
    <message>
        <location line="-2972"/>
        <location line="+461"/>
        <location line="+504"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+10"/>
        <source>Arthur2</source>
        <translation>Arthur2</translation>
    </message>
    <message>
        <location line="-883"/>
        <location line="+297"/>
        <location line="+504"/>
        <source>Matta/Silbert</source>
        <translation>Matta/Silbert</translation>
    </message>
    <message>
        <location line="-704"/>
        <source>sensitivity: 98% specificity: 68%</source>
        <translation>sensitivity: 98% specificity: 68%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: J AAPOS. 2008; 12:490-492</source>
        <translation>Indication of source: J AAPOS. 2008; 12:490-492</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>In regions/countries where these is universal healthcare, you can choose</source>
        <translation>In regions/countries where these is universal healthcare, you can choose</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that </source>
        <translation>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>more children enter into optometry care and few problems are missed.</source>
        <translation>more children enter into optometry care and few problems are missed.</translation>
    </message>
    <message>
        <location line="+311"/>
        <source>sensitivity: 73% specificity: 92%</source>
        <translation>sensitivity: 73% specificity: 92%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: J AAPOS. 2011; 15:551-555</source>
        <translation>Indication of source: J AAPOS. 2011; 15:551-555</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>In regions where resources are scarce, you can choose the &quot;Arthur2&quot;.</source>
        <translation>In regions where resources are scarce, you can choose the &quot;Arthur2&quot;.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>It may be more cost effective to target high specificity to minimize</source>
        <translation>It may be more cost effective to target high specificity to minimize</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>false referrals.</source>
        <translation>false referrals.</translation>
    </message>
    <message>
        <location line="+146"/>
        <source>sensitivity: 92% specificity: 90%</source>
        <translation>sensitivity: 92% specificity: 90%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: https://doi.org/10.2147/OPTH.S342666</source>
        <translation>Indication of source: https://doi.org/10.2147/OPTH.S342666</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS </source>
        <translation>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>referral criteria.You can choose “Arnold” for routine check.</source>
        <translation>referral criteria.You can choose “Arnold” for routine check.</translation>
    </message>
    <message>
        <location line="+269"/>
        <location line="+487"/>
        <location line="+56"/>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <location line="-361"/>
        <source>Screening
results</source>
        <translation>Screening
results</translation>
    </message>
    <message>
        <location line="+227"/>
        <source>ChangeTime Zone</source>
        <translation>ChangeTime Zone</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Select the time zone where the device is located</source>
        <translation>Select the time zone where the device is located</translation>
    </message>
    <message>
        <location line="+78"/>
        <location line="+73"/>
        <source>Zone</source>
        <translation>Zone</translation>
    </message>
    <message>
        <location line="+113"/>
        <location line="+181"/>
        <source>1 Minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <location line="-134"/>
        <source>ScreenTimeout</source>
        <translation>ScreenTimeout</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Auto-Poweroff</source>
        <translation>Auto-Poweroff</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Auto-Timeout</source>
        <translation>Auto-Timeout</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Choose the auto timeout and auto power off time you desire.</source>
        <translation>Choose the auto timeout and auto power off time you desire.</translation>
    </message>
    <message>
        <location line="+156"/>
        <source>Select a printer or enter its ID</source>
        <translation>Select a printer or enter its ID</translation>
    </message>
    <message>
        <location line="+28"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+21"/>
        <source>Select or enter ID</source>
        <translation>Select or enter ID</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Print Test Page</source>
        <translation>Print Test Page</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>BT Printer</source>
        <translation>BT Printer</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Search Printer</source>
        <translation>Search Printer</translation>
    </message>
    <message>
        <location line="+97"/>
        <source>Product Model: 7P-Q44</source>
        <translation>Product Model: 7P-Q44</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>V1.0.0</source>
        <translation>V1.0.0</translation>
    </message>
    <message>
        <location line="+144"/>
        <source>America</source>
        <translation>America</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>India</source>
        <translation>India</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>China</source>
        <translation>China</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Select Server</source>
        <translation>Select Server</translation>
    </message>
    <message>
        <location line="+122"/>
        <source>Select Language</source>
        <translation>Select Language</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Extended Functions</source>
        <translation>Extended Functions</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Color Vision</source>
        <translation>Color Vision</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Naked-Eye Acuity</source>
        <translation>Naked-Eye Acuity</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Contrast Sensitivity</source>
        <translation>Contrast Sensitivity</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>Select Wi-Fi</source>
        <translation>Select Wi-Fi</translation>
    </message>
    <message>
        <location line="+163"/>
        <source>Exp</source>
        <translation>Exp</translation>
    </message>
    <message>
        <location line="+24"/>
        <location line="+47"/>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <location line="-24"/>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Distance</source>
        <translation>Distance</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Brightness </source>
        <translation>Brightness </translation>
    </message>
    <message>
        <location line="+175"/>
        <source>AUTO OFF</source>
        <translation>AUTO OFF</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Pitch</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <location filename="../../mainwindow/settingsnotwritten.cpp" line="+10"/>
        <source>The settings could not be written. The previous settings stay in effect.</source>
        <translation>The settings could not be written. The previous settings stay in effect.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="+317"/>
        <source>Product Model: %1</source>
        <translation>Product Model: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+11"/>
        <source>User Name cannot be empty!</source>
        <translation>User Name cannot be empty!</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Network is not ready!</source>
        <translation>Network is not ready!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="-8"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+3"/>
        <source>Date is not valid!</source>
        <translation>Date is not valid!</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+37"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+5"/>
        <location filename="../../mainwindow/settingsnotwritten.cpp" line="-1"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-15"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+16"/>
        <source>Please Input Email</source>
        <translation>Please Input Email</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Email is not valid!</source>
        <translation>Email is not valid!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+97"/>
        <source>Low Battery</source>
        <translation>Low Battery</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>20% battery remaining</source>
        <translation>20% battery remaining</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Power Off</source>
        <translation>Power Off</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+38"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+0"/>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+0"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location line="-59"/>
        <source>Matta</source>
        <translation>Matta</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>PrinterPage</name>
    <message>
        <location filename="../../mainwindow/printerpage.cpp" line="+147"/>
        <source>Searching…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Search Printer</source>
        <translation>Search Printer</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Select a printer or enter its ID</source>
        <translation>Select a printer or enter its ID</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>WiFi Printer</source>
        <translation>WiFi Printer</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>BT Printer</source>
        <translation>BT Printer</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Select or enter ID</source>
        <translation>Select or enter ID</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <location line="-20"/>
        <location line="+51"/>
        <source>Searching for printers…</source>
        <translation>Searching for printers…</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>No printer found. Power it on and keep it nearby.</source>
        <translation>No printer found. Power it on and keep it nearby.</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>Found %n printer(s)</source>
        <translation>
            <numerusform>Found %n printer</numerusform>
            <numerusform>Found %n printers</numerusform>
        </translation>
    </message>
    <message>
        <location line="+54"/>
        <location line="+56"/>
        <location line="+23"/>
        <location line="+16"/>
        <location line="+15"/>
        <location line="+7"/>
        <location line="+4"/>
        <location line="+12"/>
        <location line="+4"/>
        <location line="+15"/>
        <location line="+6"/>
        <location line="+6"/>
        <location line="+10"/>
        <location line="+4"/>
        <location line="+4"/>
        <location line="+64"/>
        <location line="+16"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-262"/>
        <location line="+56"/>
        <source>Invalid Bluetooth address</source>
        <translation>Invalid Bluetooth address</translation>
    </message>
    <message>
        <location line="-30"/>
        <location line="+78"/>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <location line="-78"/>
        <source>Binding in progress, please wait</source>
        <translation>Binding in progress, please wait</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Bluetooth printer binding failed</source>
        <translation>Bluetooth printer binding failed</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Scan failed, please retry</source>
        <translation>Scan failed, please retry</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Scanning, please wait</source>
        <translation>Scanning, please wait</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+42"/>
        <source>Please select a printer first</source>
        <translation>Please select a printer first</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Please select a Bluetooth printer first</source>
        <translation>Please select a Bluetooth printer first</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+37"/>
        <source>Invalid Bluetooth printer address. Please reselect.</source>
        <translation>Invalid Bluetooth printer address. Please reselect.</translation>
    </message>
    <message>
        <location line="-25"/>
        <location line="+41"/>
        <source>Please enter WiFi printer device ID</source>
        <translation>Please enter WiFi printer device ID</translation>
    </message>
    <message>
        <location line="-37"/>
        <location line="+41"/>
        <source>Invalid device ID (6-20 alphanumeric characters)</source>
        <translation>Invalid device ID (6-20 alphanumeric characters)</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+18"/>
        <source>No screening result available for printing</source>
        <translation>No screening result available for printing</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Cancel Printing?</source>
        <translation>Cancel Printing?</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Success</source>
        <translation>Success</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../mainwindow/historypage.cpp" line="-218"/>
        <source>Search Error</source>
        <translation>Search Error</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to search records. Please try again.</source>
        <translation>Failed to search records. Please try again.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to search records: %1</source>
        <translation>Failed to search records: %1</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Deleted %1 record(s) successfully</source>
        <translation>Deleted %1 record(s) successfully</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+147"/>
        <location line="+7"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-154"/>
        <source>Failed to delete records</source>
        <translation>Failed to delete records</translation>
    </message>
    <message>
        <location line="+147"/>
        <source>No test records found for this user</source>
        <translation>No test records found for this user</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Failed to load user records. Please try again.</source>
        <translation>Failed to load user records. Please try again.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to load user records: %1</source>
        <translation>Failed to load user records: %1</translation>
    </message>
</context>
<context>
    <name>ScreeningPage</name>
    <message>
        <location filename="../../mainwindow/screeningpage.cpp" line="+208"/>
        <source>Camera Error</source>
        <translation>Camera Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Failed to initialize camera system</source>
        <translation>Failed to initialize camera system</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Preview Error</source>
        <translation>Preview Error</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Failed to start camera preview</source>
        <translation>Failed to start camera preview</translation>
    </message>
    <message>
        <location line="+320"/>
        <location line="+530"/>
        <source>Upload Failed</source>
        <translation>Upload Failed</translation>
    </message>
    <message>
        <location line="-530"/>
        <location line="+530"/>
        <source>WiFi disconnected</source>
        <translation>WiFi disconnected</translation>
    </message>
    <message>
        <location line="-513"/>
        <source>Recording Error</source>
        <translation>Recording Error</translation>
    </message>
    <message>
        <location line="+171"/>
        <source>AUTO ON</source>
        <translation>AUTO ON</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>AUTO OFF</source>
        <translation>AUTO OFF</translation>
    </message>
    <message>
        <location line="+286"/>
        <location line="+32"/>
        <source>Cancel Upload?</source>
        <translation>Cancel Upload?</translation>
    </message>
    <message>
        <location line="-32"/>
        <source>Upload in progress</source>
        <translation>Upload in progress</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+32"/>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>TimeDlg</name>
    <message>
        <location filename="../../mainwindow/settingstables.cpp" line="+63"/>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>1 Minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>5 Minutes</source>
        <translation>5 Minutes</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>10 Minutes</source>
        <translation>10 Minutes</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>30 Minutes</source>
        <translation>30 Minutes</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>1 Hour</source>
        <translation>1 Hour</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Never</source>
        <translation>Never</translation>
    </message>
</context>
<context>
    <name>WifiPage</name>
    <message>
        <location filename="../../mainwindow/wifipage.cpp" line="+252"/>
        <source>Connect to the unsafe network?</source>
        <translation>Connect to the unsafe network?</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+10"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="-10"/>
        <location line="+10"/>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Connect to Network</source>
        <translation>Connect to Network</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Delete Failed!</source>
        <translation>Delete Failed!</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Wrong Password!</source>
        <translation>Wrong Password!</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+19"/>
        <source>Connect Failed!</source>
        <translation>Connect Failed!</translation>
    </message>
</context>
<context>
    <name>ZoneDlg</name>
    <message>
        <location filename="../../mainwindow/settingstables.cpp" line="-64"/>
        <source>UTC-11: Midway Islands Time</source>
        <translation>UTC-11: Midway Islands Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-10: Hawaii Standard Time</source>
        <translation>UTC-10: Hawaii Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-09: Alaska Standard Time</source>
        <translation>UTC-09: Alaska Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-08: Pacific Standard Time</source>
        <translation>UTC-08: Pacific Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-07: Mountain Standard Time</source>
        <translation>UTC-07: Mountain Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-06: Central Standard Time</source>
        <translation>UTC-06: Central Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-05: Eastern Standard Time</source>
        <translation>UTC-05: Eastern Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-04: Virgin Islands Time</source>
        <translation>UTC-04: Virgin Islands Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-03: Brazil Eastern Time</source>
        <translation>UTC-03: Brazil Eastern Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-02: Noronha Standard Time</source>
        <translation>UTC-02: Noronha Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-01: Central African Time</source>
        <translation>UTC-01: Central African Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+00: Universal Coordinated Time</source>
        <translation>UTC+00: Universal Coordinated Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+01: European Central Time</source>
        <translation>UTC+01: European Central Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+02: Eastern European Time</source>
        <translation>UTC+02: Eastern European Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+03: Eastern African Time</source>
        <translation>UTC+03: Eastern African Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+04: Near East Time</source>
        <translation>UTC+04: Near East Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+05: Pakistan Lahore Time</source>
        <translation>UTC+05: Pakistan Lahore Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+5.5: Indian Standard Time</source>
        <translation>UTC+5.5: Indian Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+06: Bangladesh Standard Time</source>
        <translation>UTC+06: Bangladesh Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+07: Vietnam Standard Time</source>
        <translation>UTC+07: Vietnam Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+08: China Standard Time</source>
        <translation>UTC+08: China Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+09: Japan Standard Time</source>
        <translation>UTC+09: Japan Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+10: Australia Eastern Time</source>
        <translation>UTC+10: Australia Eastern Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+11: Solomon Standard Time</source>
        <translation>UTC+11: Solomon Standard Time</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+12: New Zealand Standard Time</source>
        <translation>UTC+12: New Zealand Standard Time</translation>
    </message>
</context>
</TS>
