<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BoxQueue</name>
    <message>
        <location filename="../../mainwindow/boxqueue.cpp" line="+153"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>HistoryPage</name>
    <message>
        <location filename="../../mainwindow/historypage.cpp" line="+168"/>
        <source>Searching...</source>
        <translation>搜索中...</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <location line="+77"/>
        <location line="+68"/>
        <source>No Record Selected</source>
        <translation>未选择记录</translation>
    </message>
    <message>
        <location line="-64"/>
        <source>Delete Records</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete %1 user(s) and all records?</source>
        <translation>删除 %1 位用户及其全部记录？</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>Please select ONE record</source>
        <translation>请只选择一条记录</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+6"/>
        <location line="+5"/>
        <location line="+5"/>
        <location line="+68"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="-84"/>
        <source>Invalid record selection</source>
        <translation>记录选择无效</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Selected record is invalid</source>
        <translation>所选记录无效</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>User name is empty</source>
        <translation>用户名为空</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Birth date is empty</source>
        <translation>出生日期为空</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>Cannot open invalid record</source>
        <translation>无法打开无效记录</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="+14"/>
        <source>Dialog</source>
        <translation>对话框</translation>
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
        <translation>请输入你的名字</translation>
    </message>
    <message>
        <location line="+109"/>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <location line="+72"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+15"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+1"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+1"/>
        <source>Year-Month-Date</source>
        <translation>年-月-日</translation>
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
        <translation>生日</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Refer</source>
        <translation>转诊</translation>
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
        <translation>通过</translation>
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
        <translation>名称</translation>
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
        <translation>无线网络</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Factory Settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>Screen Timeout</source>
        <translation>屏幕时间</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Referral</source>
        <translation>转诊标准</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Time Zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>System Update</source>
        <translation>系统更新</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Machine ID</source>
        <translation>机器ID</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Region</source>
        <translation>区域设置</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <location line="+215"/>
        <source>Select All</source>
        <translation>全选</translation>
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
        <translation>倾角校准</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Sensor Calibration</source>
        <translation>传感器校准</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Distance Calibration</source>
        <translation>测距校准</translation>
    </message>
    <message>
        <location line="+91"/>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Email Address</source>
        <translation>邮箱地址</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Video Export</source>
        <translation>视频导出</translation>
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
        <translation>敏感性: 98%  特异性: 68%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: J AAPOS. 2008; 12:490-492</source>
        <translation>来源说明：J AAPOS. 2008; 12:490-492</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>In regions/countries where these is universal healthcare, you can choose</source>
        <translation>在那些实行全民医疗保障的地区/国家，您可以选择。优化灵敏度</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that </source>
        <translation>可能是有益的，以便更多的儿童接受眼科护理，且很少有问题被</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>more children enter into optometry care and few problems are missed.</source>
        <translation>遗漏。</translation>
    </message>
    <message>
        <location line="+311"/>
        <source>sensitivity: 73% specificity: 92%</source>
        <translation>灵敏度：73% 特异度：92%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: J AAPOS. 2011; 15:551-555</source>
        <translation>来源说明：J AAPOS. 2011; 15:551-555</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>In regions where resources are scarce, you can choose the &quot;Arthur2&quot;.</source>
        <translation>在资源匮乏的地区，您可以选择Arthur2。为了最大限度地减少</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>It may be more cost effective to target high specificity to minimize</source>
        <translation>误诊，可能更具成本效益的方法是将诊断重点放在高特异性上。</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>false referrals.</source>
        <translation> </translation>
    </message>
    <message>
        <location line="+146"/>
        <source>sensitivity: 92% specificity: 90%</source>
        <translation>灵敏度：92% 特异度: 90%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: https://doi.org/10.2147/OPTH.S342666</source>
        <translation>来源说明：https://doi.org/10.2147/OPTH.S342666</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS </source>
        <translation>在最大化最新AAPOS的敏感性和特异性方面最为擅长的转诊标准。</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>referral criteria.You can choose “Arnold” for routine check.</source>
        <translation>您可以选择“Arnold”进行常规检查。</translation>
    </message>
    <message>
        <location line="+269"/>
        <location line="+487"/>
        <location line="+56"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location line="-361"/>
        <source>Screening
results</source>
        <translation>筛查结果</translation>
    </message>
    <message>
        <location line="+227"/>
        <source>ChangeTime Zone</source>
        <translation>修改时区</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Select the time zone where the device is located</source>
        <translation>选择设备所在的时区</translation>
    </message>
    <message>
        <location line="+78"/>
        <location line="+73"/>
        <source>Zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <location line="+113"/>
        <location line="+181"/>
        <source>1 Minute</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <location line="-134"/>
        <source>ScreenTimeout</source>
        <translation>屏幕时间</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Auto-Poweroff</source>
        <translation>自动关机</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Auto-Timeout</source>
        <translation>自动熄屏</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Choose the auto timeout and auto power off time you desire.</source>
        <translation>选择您所需的自动熄屏时间和自动关机时间</translation>
    </message>
    <message>
        <location line="+156"/>
        <source>Select a printer or enter its ID</source>
        <translation>选择打印机或手动输入序列号</translation>
    </message>
    <message>
        <location line="+28"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+21"/>
        <source>Select or enter ID</source>
        <translation>选择或输入序列号</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Print Test Page</source>
        <translation>打印测试页</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>BT Printer</source>
        <translation>蓝牙打印机</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Search Printer</source>
        <translation>搜索打印机</translation>
    </message>
    <message>
        <location line="+97"/>
        <source>Product Model: 7P-Q44</source>
        <translation>产品型号： 7P-Q44</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>V1.0.0</source>
        <translation>V1.0.0</translation>
    </message>
    <message>
        <location line="+144"/>
        <source>America</source>
        <translation>美国</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>India</source>
        <translation>印度</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>China</source>
        <translation>中国</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Select Server</source>
        <translation>选择服务器</translation>
    </message>
    <message>
        <location line="+122"/>
        <source>Select Language</source>
        <translation>选择语言</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Extended Functions</source>
        <translation>扩展功能</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Color Vision</source>
        <translation>色觉检测</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Naked-Eye Acuity</source>
        <translation>裸眼视力</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Contrast Sensitivity</source>
        <translation>对比敏感度</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>Select Wi-Fi</source>
        <translation>选择无线网络</translation>
    </message>
    <message>
        <location line="+163"/>
        <source>Exp</source>
        <translation>曝光</translation>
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
        <translation>增益</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Brightness </source>
        <translation>亮度 </translation>
    </message>
    <message>
        <location line="+175"/>
        <source>AUTO OFF</source>
        <translation>手动</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Pitch</source>
        <translation>倾角</translation>
    </message>
    <message>
        <location filename="../../mainwindow/settingsnotwritten.cpp" line="+10"/>
        <source>The settings could not be written. The previous settings stay in effect.</source>
        <translation>无法写入设置。之前的设置仍然有效。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="+317"/>
        <source>Product Model: %1</source>
        <translation>产品型号： %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+11"/>
        <source>User Name cannot be empty!</source>
        <translation>用户名不能为空！</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Network is not ready!</source>
        <translation>网络未就绪！</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="-8"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+3"/>
        <source>Date is not valid!</source>
        <translation>日期无效！</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+37"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+5"/>
        <location filename="../../mainwindow/settingsnotwritten.cpp" line="-1"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="-15"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+16"/>
        <source>Please Input Email</source>
        <translation>请输入邮箱</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Email is not valid!</source>
        <translation>邮箱地址无效！</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+97"/>
        <source>Low Battery</source>
        <translation>电量低</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>20% battery remaining</source>
        <translation>剩余电量 20%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Power Off</source>
        <translation>关机</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+38"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+0"/>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+0"/>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <location line="-59"/>
        <source>Matta</source>
        <translation>Matta</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Restore</source>
        <translation>恢复出厂设置</translation>
    </message>
</context>
<context>
    <name>PrinterPage</name>
    <message>
        <location filename="../../mainwindow/printerpage.cpp" line="+147"/>
        <source>Searching…</source>
        <translation>搜索中…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Search Printer</source>
        <translation>搜索打印机</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Select a printer or enter its ID</source>
        <translation>选择打印机或手动输入序列号</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>WiFi Printer</source>
        <translation>WiFi打印机</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>BT Printer</source>
        <translation>蓝牙打印机</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Select or enter ID</source>
        <translation>选择或输入序列号</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <location line="-20"/>
        <location line="+51"/>
        <source>Searching for printers…</source>
        <translation>正在搜索打印机…</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>No printer found. Power it on and keep it nearby.</source>
        <translation>未找到打印机。请打开打印机电源并放在附近。</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>Found %n printer(s)</source>
        <translation>
            <numerusform>找到 %n 台打印机</numerusform>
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
        <translation>错误</translation>
    </message>
    <message>
        <location line="-262"/>
        <location line="+56"/>
        <source>Invalid Bluetooth address</source>
        <translation>蓝牙地址无效</translation>
    </message>
    <message>
        <location line="-30"/>
        <location line="+78"/>
        <source>Info</source>
        <translation>提示</translation>
    </message>
    <message>
        <location line="-78"/>
        <source>Binding in progress, please wait</source>
        <translation>正在绑定，请稍候</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Bluetooth printer binding failed</source>
        <translation>蓝牙打印机绑定失败</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Scan failed, please retry</source>
        <translation>扫描失败，请重试</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Scanning, please wait</source>
        <translation>正在扫描，请稍候</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+42"/>
        <source>Please select a printer first</source>
        <translation>请先选择打印机</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Please select a Bluetooth printer first</source>
        <translation>请先选择蓝牙打印机</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+37"/>
        <source>Invalid Bluetooth printer address. Please reselect.</source>
        <translation>蓝牙打印机地址无效，请重新选择。</translation>
    </message>
    <message>
        <location line="-25"/>
        <location line="+41"/>
        <source>Please enter WiFi printer device ID</source>
        <translation>请输入WiFi打印机设备ID</translation>
    </message>
    <message>
        <location line="-37"/>
        <location line="+41"/>
        <source>Invalid device ID (6-20 alphanumeric characters)</source>
        <translation>设备ID无效（6-20位字母或数字）</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+18"/>
        <source>No screening result available for printing</source>
        <translation>没有可打印的筛查结果</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Cancel Printing?</source>
        <translation>取消打印？</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Success</source>
        <translation>成功</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../mainwindow/historypage.cpp" line="-218"/>
        <source>Search Error</source>
        <translation>搜索错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to search records. Please try again.</source>
        <translation>搜索记录失败，请重试。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to search records: %1</source>
        <translation>搜索记录失败：%1</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Deleted %1 record(s) successfully</source>
        <translation>已成功删除 %1 条记录</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+147"/>
        <location line="+7"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="-154"/>
        <source>Failed to delete records</source>
        <translation>删除记录失败</translation>
    </message>
    <message>
        <location line="+147"/>
        <source>No test records found for this user</source>
        <translation>未找到该用户的检测记录</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Failed to load user records. Please try again.</source>
        <translation>加载用户记录失败，请重试。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to load user records: %1</source>
        <translation>加载用户记录失败：%1</translation>
    </message>
</context>
<context>
    <name>ScreeningPage</name>
    <message>
        <location filename="../../mainwindow/screeningpage.cpp" line="+208"/>
        <source>Camera Error</source>
        <translation>摄像头错误</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Failed to initialize camera system</source>
        <translation>摄像头系统初始化失败</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Preview Error</source>
        <translation>预览错误</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Failed to start camera preview</source>
        <translation>启动摄像头预览失败</translation>
    </message>
    <message>
        <location line="+320"/>
        <location line="+530"/>
        <source>Upload Failed</source>
        <translation>上传失败</translation>
    </message>
    <message>
        <location line="-530"/>
        <location line="+530"/>
        <source>WiFi disconnected</source>
        <translation>WiFi已断开</translation>
    </message>
    <message>
        <location line="-513"/>
        <source>Recording Error</source>
        <translation>录制错误</translation>
    </message>
    <message>
        <location line="+171"/>
        <source>AUTO ON</source>
        <translation>自动</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>AUTO OFF</source>
        <translation>手动</translation>
    </message>
    <message>
        <location line="+286"/>
        <location line="+32"/>
        <source>Cancel Upload?</source>
        <translation>取消上传？</translation>
    </message>
    <message>
        <location line="-32"/>
        <source>Upload in progress</source>
        <translation>正在上传</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+32"/>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>TimeDlg</name>
    <message>
        <location filename="../../mainwindow/settingstables.cpp" line="+63"/>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>1 Minute</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>5 Minutes</source>
        <translation>5分钟</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>10 Minutes</source>
        <translation>10分钟</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>30 Minutes</source>
        <translation>30分钟</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>1 Hour</source>
        <translation>1小时</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Never</source>
        <translation>从不</translation>
    </message>
</context>
<context>
    <name>WifiPage</name>
    <message>
        <location filename="../../mainwindow/wifipage.cpp" line="+252"/>
        <source>Connect to the unsafe network?</source>
        <translation>连接到不安全的网络？</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+10"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="-10"/>
        <location line="+10"/>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Connect to Network</source>
        <translation>连接网络</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Delete Failed!</source>
        <translation>删除失败！</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Wrong Password!</source>
        <translation>密码错误！</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+19"/>
        <source>Connect Failed!</source>
        <translation>连接失败！</translation>
    </message>
</context>
<context>
    <name>ZoneDlg</name>
    <message>
        <location filename="../../mainwindow/settingstables.cpp" line="-64"/>
        <source>UTC-11: Midway Islands Time</source>
        <translation>UTC-11: 中途岛时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-10: Hawaii Standard Time</source>
        <translation>UTC-10: 夏威夷标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-09: Alaska Standard Time</source>
        <translation>UTC-09: 阿拉斯加标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-08: Pacific Standard Time</source>
        <translation>UTC-08: 太平洋标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-07: Mountain Standard Time</source>
        <translation>UTC-07: 山地标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-06: Central Standard Time</source>
        <translation>UTC-06: 中部标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-05: Eastern Standard Time</source>
        <translation>UTC-05: 东部标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-04: Virgin Islands Time</source>
        <translation>UTC-04: 维尔京群岛时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-03: Brazil Eastern Time</source>
        <translation>UTC-03: 巴西东部时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-02: Noronha Standard Time</source>
        <translation>UTC-02: 诺罗尼亚标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-01: Central African Time</source>
        <translation>UTC-01: 中非时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+00: Universal Coordinated Time</source>
        <translation>UTC+00: 协调世界时</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+01: European Central Time</source>
        <translation>UTC+01: 欧洲中部时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+02: Eastern European Time</source>
        <translation>UTC+02: 东欧时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+03: Eastern African Time</source>
        <translation>UTC+03: 东非时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+04: Near East Time</source>
        <translation>UTC+04: 近东时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+05: Pakistan Lahore Time</source>
        <translation>UTC+05: 巴基斯坦拉合尔时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+5.5: Indian Standard Time</source>
        <translation>UTC+5.5: 印度标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+06: Bangladesh Standard Time</source>
        <translation>UTC+06: 孟加拉国标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+07: Vietnam Standard Time</source>
        <translation>UTC+07: 越南标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+08: China Standard Time</source>
        <translation>UTC+08: 中国标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+09: Japan Standard Time</source>
        <translation>UTC+09: 日本标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+10: Australia Eastern Time</source>
        <translation>UTC+10: 澳大利亚东部时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+11: Solomon Standard Time</source>
        <translation>UTC+11: 所罗门群岛标准时间</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+12: New Zealand Standard Time</source>
        <translation>UTC+12: 新西兰标准时间</translation>
    </message>
</context>
</TS>
