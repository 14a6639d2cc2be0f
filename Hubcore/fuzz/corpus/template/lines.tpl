hostname <Router name,String>
ip address <Address,IPAddress> <Mask,IPAddress>
dialer idle-timeout <Idle,Number>
