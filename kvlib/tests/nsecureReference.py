# Reference values for the protection tests, computed without our code:
# MD5 and SHA-256 from hashlib, AES-256-CBC from the openssl command line, the
# pad from a brute-force GF(2^8) inverse. Run: python3 kvlib/tests/nsecureReference.py
import hashlib, subprocess, base64
def gmul(a,b):
    r=0
    for _ in range(8):
        if b&1: r^=a
        a=((a<<1)&0xff)^(0x1b if a&0x80 else 0)
        b>>=1
    return r
inv=[0]+[next(y for y in range(1,256) if gmul(x,y)==1) for x in range(1,256)]
def affine(b):
    r=0
    for i in range(8):
        bit=(b>>i ^ b>>((i+4)%8) ^ b>>((i+5)%8) ^ b>>((i+6)%8) ^ b>>((i+7)%8) ^ 0x63>>i)&1
        r|=bit<<i
    return r
S=[affine(inv[x]) for x in range(256)]
IS=[0]*256
for i,s in enumerate(S): IS[s]=i
def rot(e,k): return e[-k:]+e[:-k] if k else e
td=[[gmul(IS[i],c) for c in (0x0e,0x09,0x0d,0x0b)] for i in range(256)]
te=[[gmul(S[i],c) for c in (2,1,1,3)] for i in range(256)]
pad=b''.join(bytes(rot(td[i],k)) for k in range(4) for i in range(256))+b''.join(bytes(rot(te[i],k)) for k in range(4) for i in range(256))
assert S[0]==0x63 and S[0x53]==0xed
print('pad[0:8]', pad[:8].hex(), 'pad[4096:4100]', pad[4096:4100].hex())
print('pad[16:21]', pad[16:21].hex(), 'pad[8190:8192]', pad[8190:8192].hex())
print('sha256(pad)', hashlib.sha256(pad).hexdigest())
print('sha256(sbox+invsbox)', hashlib.sha256(bytes(S)+bytes(IS)).hexdigest())

SALT='NRgQnV'
TABLE=('lIlrnEVTBFIB3bbN6rcfy7lPnBDMMuh3ikiEqALKnCjbdUvVUjoYHPYJjqxaXBR7Bj1lsYhw7x0FxWfIf3xxWWesFcG9xnExlX0Z6biyCJI7'
       'ovST5ooO7mDbxTx250mqqx9lcWTewMf8Zm5p9jK8C1PVMlUdXyeaqWxW9Ge20izyYsTfKNkgRgobY3WBUblMbuc8ISRSMtyBVo0a5SGVJ2fG'
       '5SJClO7q')
def md5hex(t): return hashlib.md5(t.encode('utf-8')).hexdigest()
def aeskey(keytext):
    n=len(keytext); prep=keytext+chr(n)*(256-n) if n<256 else keytext
    return hashlib.sha256(prep.encode('utf-8')).digest()
def openssl(mode,key,data,nopad=True):
    cmd=['openssl','enc','-aes-256-'+mode,'-K',key.hex(),'-iv','00'*16]+(['-nopad'] if nopad else [])
    return subprocess.run(cmd,input=data,capture_output=True,check=True).stdout
def wrap(b):
    s=base64.b64encode(b).decode(); out=''
    for i,c in enumerate(s):
        out+=c
        if (i+1)%76==0: out+='\r\n'
    return out
def mormot(keytext,data):
    n=len(data)//16*16
    head=openssl('cbc',aeskey(keytext),data[:n]) if n else b''
    tail=bytes(a^b for a,b in zip(data[n:],pad[n:]))
    return head+tail
rawkey='Kulcs-ő-2025'; rawpassw='proxy-kulcs=Jelszó!123-öt-perc-múlva-és-még-egy-kicsit-tovább'
keytext=md5hex(rawkey)+md5hex(rawkey+SALT)
data=rawpassw.encode('cp1250')
print('password keytext', keytext, 'len data', len(data))
print('password vector', repr(wrap(mormot(keytext,data))))
rawtext='titkos érték'
keytext2=TABLE+md5hex(rawkey+SALT)
print('text vector', repr(wrap(openssl('cbc',aeskey(keytext2),rawtext.encode('cp1250'),nopad=False))))
